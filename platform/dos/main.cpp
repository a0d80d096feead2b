// Where the start-up hands over, with the argument vector formed: run the
// command, end with its status.
#include "../../src/zetnum.h"
#include "dos.h"

extern "C" [[noreturn]] void dos_start(int16_t argc, char **argv)
{
	dos_exit(static_cast<uint8_t>(zetnum_main(argc, argv)));
}
