// Where start.S hands over: form the arguments, run the command, end.
#include "../../src/zetnum.h"
#include "args.h"
#include "dos.h"

extern "C" [[noreturn]] void dos_start()
{
	static char *argv[max_args];
	int16_t argc = split_tail(argv);
	dos_exit(static_cast<uint8_t>(zetnum_main(argc, argv)));
}
