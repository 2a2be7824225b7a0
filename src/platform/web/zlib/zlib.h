// The few zlib calls of the replay file (src/replay), for the browser build: the same names,
// constants and stream fields as zlib's own header, carried out by pako's port of zlib
// (Debian's node-pako, lib/zlib/) through zlib_library.js. The streams are zlib's format, byte
// for byte readable by the native game's zlib and back.
#pragma once

typedef unsigned char Bytef;
typedef unsigned int uInt;
typedef unsigned long uLong;

#define Z_NULL 0
#define Z_NO_FLUSH 0
#define Z_SYNC_FLUSH 2
#define Z_FINISH 4
#define Z_OK 0
#define Z_STREAM_END 1
#define Z_STREAM_ERROR (-2)
#define Z_DATA_ERROR (-3)
#define Z_MEM_ERROR (-4)
#define Z_BUF_ERROR (-5)
#define Z_DEFLATED 8
#define Z_DEFAULT_STRATEGY 0

// zlib's fields, then the page's stream and room for its message (zlib_library.js knows the
// offsets: 32-bit pointers and longs).
typedef struct z_stream_s {
    Bytef* next_in;
    uInt avail_in;
    uLong total_in;
    Bytef* next_out;
    uInt avail_out;
    uLong total_out;
    const char* msg;
    int page_stream; // 0: none open
    char page_msg[64];
} z_stream;

#ifdef __cplusplus
extern "C" {
#endif
int deflateInit2(z_stream* strm, int level, int method, int windowBits, int memLevel, int strategy);
int deflate(z_stream* strm, int flush);
int deflateEnd(z_stream* strm);
int inflateInit(z_stream* strm);
int inflate(z_stream* strm, int flush);
int inflateEnd(z_stream* strm);
uLong crc32(uLong crc, const Bytef* buf, uInt len);
#ifdef __cplusplus
}
#endif
