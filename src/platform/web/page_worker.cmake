# Writes the page's service worker, OUTPUT, from TEMPLATE: the files of the site folder SITE (all
# but the worker itself) and the version they are kept under, VERSION and a digest of their
# bytes, so that files built anew under the same version replace those kept too.
# Run as cmake -DSITE=... -DTEMPLATE=... -DOUTPUT=... -DVERSION=... -P page_worker.cmake.
get_filename_component(worker ${OUTPUT} NAME)
file(GLOB names RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM names ${worker})
list(SORT names)
set(sums "")
set(quoted "")
foreach(name IN LISTS names)
  file(SHA256 ${SITE}/${name} sum)
  string(APPEND sums "${name} ${sum}\n")
  list(APPEND quoted "'${name}'")
endforeach()
string(SHA256 digest "${sums}")
string(SUBSTRING ${digest} 0 16 digest)
set(SNAKE_PAGE_VERSION "${VERSION}-${digest}")
list(JOIN quoted ", " SNAKE_PAGE_FILES)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
