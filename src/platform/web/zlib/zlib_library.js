// zlib's calls of zlib.h beside it over pako's port of zlib (MorvelinPako, bundled from Debian's
// node-pako by pako_bundle.cmake): each C stream has a pako stream whose input and output are
// the wasm memory itself, so no byte is copied on the way.
mergeInto(LibraryManager.library, {
  $MorvelinZlib: {
    streams: [null], // index 0 stands for no stream
    open: function(strm, init) {
      var z = new MorvelinPako.ZStream();
      var result = init(z);
      if (result !== 0) return result;
      var streams = MorvelinZlib.streams;
      var slot = streams.indexOf(null, 1);
      if (slot < 0) { slot = streams.length; streams.push(null); }
      streams[slot] = z;
      HEAP32[(strm + 28) >> 2] = slot;
      HEAP32[(strm + 24) >> 2] = 0;
      return 0;
    },
    run: function(strm, step) {
      var z = MorvelinZlib.streams[HEAP32[(strm + 28) >> 2]];
      if (!z) return -2;
      z.input = HEAPU8;
      z.next_in = HEAPU32[strm >> 2];
      z.avail_in = HEAPU32[(strm + 4) >> 2];
      z.output = HEAPU8;
      z.next_out = HEAPU32[(strm + 12) >> 2];
      z.avail_out = HEAPU32[(strm + 16) >> 2];
      z.msg = '';
      var result = step(z);
      HEAPU32[strm >> 2] = z.next_in;
      HEAPU32[(strm + 4) >> 2] = z.avail_in;
      HEAPU32[(strm + 8) >> 2] = z.total_in;
      HEAPU32[(strm + 12) >> 2] = z.next_out;
      HEAPU32[(strm + 16) >> 2] = z.avail_out;
      HEAPU32[(strm + 20) >> 2] = z.total_out;
      if (z.msg) {
        stringToUTF8(z.msg, strm + 32, 64);
        HEAP32[(strm + 24) >> 2] = strm + 32;
      }
      // Nothing of the wasm memory stays held between calls: it may grow meanwhile.
      z.input = null;
      z.output = null;
      return result;
    },
    close: function(strm, end) {
      var slot = HEAP32[(strm + 28) >> 2];
      var z = MorvelinZlib.streams[slot];
      if (!z) return -2;
      var result = end(z);
      MorvelinZlib.streams[slot] = null;
      HEAP32[(strm + 28) >> 2] = 0;
      return result;
    },
  },

  deflateInit2__deps: ['$MorvelinZlib'],
  deflateInit2: function(strm, level, method, windowBits, memLevel, strategy) {
    return MorvelinZlib.open(strm, function(z) {
      return MorvelinPako.deflate.deflateInit2(z, level, method, windowBits, memLevel, strategy);
    });
  },
  deflate__deps: ['$MorvelinZlib'],
  deflate: function(strm, flush) {
    return MorvelinZlib.run(strm, function(z) { return MorvelinPako.deflate.deflate(z, flush); });
  },
  deflateEnd__deps: ['$MorvelinZlib'],
  deflateEnd: function(strm) {
    return MorvelinZlib.close(strm, function(z) { return MorvelinPako.deflate.deflateEnd(z); });
  },
  inflateInit__deps: ['$MorvelinZlib'],
  inflateInit: function(strm) {
    return MorvelinZlib.open(strm, function(z) { return MorvelinPako.inflate.inflateInit(z); });
  },
  inflate__deps: ['$MorvelinZlib'],
  inflate: function(strm, flush) {
    return MorvelinZlib.run(strm, function(z) { return MorvelinPako.inflate.inflate(z, flush); });
  },
  inflateEnd__deps: ['$MorvelinZlib'],
  inflateEnd: function(strm) {
    return MorvelinZlib.close(strm, function(z) { return MorvelinPako.inflate.inflateEnd(z); });
  },
  crc32: function(crc, buf, len) {
    if (!buf) return 0;
    return MorvelinPako.crc32(crc, HEAPU8, len, buf) >>> 0;
  },
});
