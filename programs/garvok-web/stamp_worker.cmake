# The service worker for one build of the site: cmake -DSITE=folder -DTEMPLATE=file
# -P stamp_worker.cmake writes SITE/service-worker.js, versioned by the contents of every file
# it keeps, with each file's SHA-256, which the worker checks before it keeps a file: what a
# server sends in a file's place, or cut short, is never kept. The page itself is kept at the
# folder's address too, which is how it is opened.
set(files index.html manifest.webmanifest garvok.js garvok.wasm
    icon-192.png icon-512.png icon-maskable-512.png)
set(digests)
set(listed)
foreach(file IN LISTS files)
    file(SHA256 ${SITE}/${file} digest)
    string(APPEND digests "${file} ${digest}\n")
    if(file STREQUAL "index.html")
        set(addresses "'./', 'index.html'")
    else()
        set(addresses "'${file}'")
    endif()
    string(APPEND listed "\n  {at: [${addresses}], sha256: '${digest}'},")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 GARVOK_SITE_VERSION)
set(GARVOK_SITE_FILES "${listed}\n")
configure_file(${TEMPLATE} ${SITE}/service-worker.js @ONLY)
