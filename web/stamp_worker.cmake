# Writes the service worker with the hash of the site's files in its cache's name: run as
#   cmake -DTEMPLATE=IN -DOUT=OUT -DFILES=A|B|... -P stamp_worker.cmake
string(REPLACE "|" ";" files "${FILES}")
set(all "")
foreach(file ${files})
  file(SHA256 ${file} hash)
  string(APPEND all ${hash})
endforeach()
string(SHA256 build "${all}")
string(SUBSTRING ${build} 0 16 build)
file(READ ${TEMPLATE} text)
string(REPLACE "@BUILD@" ${build} text "${text}")
file(WRITE ${OUT} "${text}")
