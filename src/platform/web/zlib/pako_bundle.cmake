# Bundles pako's port of zlib (Debian's node-pako, its CommonJS modules of lib/zlib/) into one
# script for the page, as the global MorvelinPako: its streams, deflate, inflate and crc32.
#   cmake -DPAKO=/usr/share/nodejs/pako/lib/zlib -DOUT=FILE -P pako_bundle.cmake
set(modules adler32 constants crc32 deflate inffast inflate inftrees messages trees zstream)
set(text "// pako's zlib modules (node-pako, lib/zlib/: the Zlib and Expat licences), bundled.\n")
string(APPEND text "var MorvelinPako = (function() {\n  var sources = {};\n")
foreach(module ${modules})
  if(NOT EXISTS ${PAKO}/${module}.js)
    message(FATAL_ERROR "no ${PAKO}/${module}.js: install node-pako")
  endif()
  file(READ ${PAKO}/${module}.js body)
  string(APPEND text "  sources['./${module}'] = function(module, exports, require) {\n${body}\n};\n")
endforeach()
string(APPEND text [=[
  var loaded = {};
  function require(name) {
    if (!loaded[name]) {
      var module = {exports: {}};
      loaded[name] = module;
      sources[name](module, module.exports, require);
    }
    return loaded[name].exports;
  }
  return {ZStream: require('./zstream'), deflate: require('./deflate'), inflate: require('./inflate'),
          crc32: require('./crc32')};
})();
]=])
file(WRITE ${OUT} "${text}")
