/* zevinf: reads one gzip file, or the first entry of a PKZIP archive, and hands its
 * inflated contents to the caller in pieces of the caller's choosing.
 *
 * Calling order: ZEVINFALLOC (optional), ZEVINFOPEN, ZEVINFREAD as often as needed,
 * ZEVINFCLOSE. There is one decompression at a time for the whole process.
 *
 * Results that were 16-bit quantities are returned as int, which is what a 16-bit
 * result widens to in the Win32 ABI; the byte count of ZEVINFREAD is widened the same
 * way (counts above INT_MAX are cut to INT_MAX).
 */
#ifndef ZEVINF_H
#define ZEVINF_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define ZEVAPI __stdcall
#else
#define ZEVAPI
#endif

#if defined(_WIN32) && defined(ZEVINF_BUILDING)
#define ZEVEXPORT __declspec(dllexport)
#elif defined(ZEVINF_BUILDING)
#define ZEVEXPORT __attribute__((visibility("default")))
#else
#define ZEVEXPORT
#endif

/* Codes of the last error; ZEVINFLASTERROR returns them with their texts. */
enum {
    ZEV_UNINITIALIZED = 0,   /* "uninitialized zip processing" */
    ZEV_NO_MEMORY = 1,       /* "not enough memory" */
    ZEV_BAD_MAGIC = 2,       /* "bad magic header" */
    ZEV_RESERVED = 3,        /* "reserved field or compression method" */
    ZEV_HEADER_EOF = 4,      /* "EOF while processing header" */
    ZEV_BAD_DATA = 5,        /* "Invalid compressed data" */
    ZEV_MORE_DATA = 6,       /* "More data to process at close" */
    ZEV_BAD_SIZE = 7,        /* "uncompressed size differs from recorded" */
    ZEV_BAD_CRC = 8,         /* "bad CRC" */
    ZEV_WRITE_ERROR = 9,     /* "write error" */
    ZEV_INTERNAL = 10        /* "generic/internal error" */
};

/* Container choices for ZEVINFOPEN. */
enum { ZEV_DETECT = 0, ZEV_PKZIP = 1, ZEV_GZIP = 2 };

/* Ordinal 1: the library exit procedure; does nothing of its own. */
ZEVEXPORT int ZEVAPI WEP(int exitCode);
/* Ordinal 2: the original size stored in the last 4 bytes of a gzip file; 0 on failure. */
ZEVEXPORT unsigned int ZEVAPI ZEVGETORIGSIZE(const char *path);
/* Ordinal 3: checks CRC and length and closes the file. 0 good, 6 data left over,
 * 5 unexpected record after a PKZIP entry, -1 other failure (see ZEVINFLASTERROR). */
ZEVEXPORT int ZEVAPI ZEVINFCLOSE(void);
/* Ordinal 4: frees the window and tables; the file stays open. */
ZEVEXPORT void ZEVAPI ZEVINFFREE(void);
/* Ordinal 5: bytes delivered (0 at the end), -1 on failure; the first read after opening
 * may also return 2, 3 or 4 for a bad header (ZEVINFLASTERROR tells them from a count). */
ZEVEXPORT int ZEVAPI ZEVINFREAD(void *buffer, unsigned int count);
/* Ordinal 6: 0 opened, 1 no memory for the window (the file stays open until
 * ZEVINFCLOSE), 10 the file cannot be opened. */
ZEVEXPORT int ZEVAPI ZEVINFOPEN(const char *path, int container);
/* Ordinal 7: 0, or 1 when the window cannot be allocated. */
ZEVEXPORT int ZEVAPI ZEVINFALLOC(void);
/* Ordinal 8: the code of the last failure; its text through text when that is not null. */
ZEVEXPORT int ZEVAPI ZEVINFLASTERROR(const char **text);
/* Ordinal 9: where the data of the last closed file ended: the offset of the byte after
 * the gzip trailer or after the PKZIP entry and its data descriptor; -1 when that close
 * did not read so far. Whatever lies beyond (further gzip members) was not read. */
ZEVEXPORT long long ZEVAPI ZEVINFDATAEND(void);

#ifdef __cplusplus
}
#endif

#endif
