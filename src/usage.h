/*
 * The usage text and its status, for every build: the C++ entry and the DOS
 * image's assembly both take them from here.  Plain #defines only, so that
 * the assembler's preprocessor can read this file too.  Each line is
 * followed by the platform's line end.  Each is one plain string, with no
 * backslash or double quote: cmake/usage.cmake reads them for the
 * documents and the tests, and refuses anything else.
 */
#ifndef ZETNUM_USAGE_H
#define ZETNUM_USAGE_H

#define ZETNUM_USAGE_LINE_1 "Usage: ZETNUM number"
#define ZETNUM_USAGE_LINE_2 "Returns the specified number as errorlevel (exit code)"

/*
 * The exit status of a wrong argument count, and the DOS image's with too
 * little memory for its stack.  One decimal number: cmake/usage.cmake
 * reads it for the documents, which the build makes with it.
 */
#define ZETNUM_USAGE_STATUS 127

#endif
