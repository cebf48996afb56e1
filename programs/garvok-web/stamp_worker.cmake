# The service worker for one build of the site: cmake -DSITE=folder -DTEMPLATE=file
# -P stamp_worker.cmake writes SITE/service-worker.js, versioned by the contents of every file
# it keeps, so that any change to the page makes a new worker and a new cache.
set(files index.html manifest.webmanifest garvok.js garvok.wasm
    icon-192.png icon-512.png icon-maskable-512.png)
set(digests)
set(listed "'./'")
foreach(file IN LISTS files)
    file(SHA256 ${SITE}/${file} digest)
    string(APPEND digests "${file} ${digest}\n")
    string(APPEND listed ", '${file}'")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 GARVOK_SITE_VERSION)
set(GARVOK_SITE_FILES ${listed})
configure_file(${TEMPLATE} ${SITE}/service-worker.js @ONLY)
