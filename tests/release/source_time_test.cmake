# cmake -DMODULE=garvok_source_time.cmake -DWORK=folder -P source_time_test.cmake: where a tree
# takes its time from (garvok_source_time), for real trees made here: a git checkout of its own
# takes its last commit's; a tree unpacked inside another repository the time its
# packaging/source-commit carries, never the repository's; SOURCE_DATE_EPOCH comes first; a tree
# with none of them has no time.
include(${MODULE})
find_program(GIT git REQUIRED)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# expect(TREE TIME FROM COMMIT): the tree's time, where it came from and its commit.
function(expect tree time from commit)
    garvok_source_time(${tree})
    if(NOT GARVOK_SOURCE_DATE_EPOCH STREQUAL "${time}" OR NOT GARVOK_SOURCE_COMMIT STREQUAL
                                                           "${commit}"
       OR NOT GARVOK_SOURCE_DATE_FROM MATCHES "${from}")
        message(SEND_ERROR "${tree}: time '${GARVOK_SOURCE_DATE_EPOCH}' from "
            "'${GARVOK_SOURCE_DATE_FROM}', commit '${GARVOK_SOURCE_COMMIT}'; expected '${time}' "
            "from '${from}', commit '${commit}'")
    endif()
endfunction()

# commit_in(FOLDER TIME): a repository in FOLDER with one commit at TIME; its hash in `hash`.
function(commit_in folder time)
    file(MAKE_DIRECTORY ${folder})
    set(ENV{GIT_AUTHOR_NAME} Test)
    set(ENV{GIT_AUTHOR_EMAIL} test@example.org)
    set(ENV{GIT_COMMITTER_NAME} Test)
    set(ENV{GIT_COMMITTER_EMAIL} test@example.org)
    set(ENV{GIT_AUTHOR_DATE} @${time})
    set(ENV{GIT_COMMITTER_DATE} @${time})
    execute_process(COMMAND ${GIT} init --quiet ${folder} COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${GIT} -C ${folder} commit --quiet --allow-empty -m "A commit"
        COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${GIT} -C ${folder} log -1 --format=%H
        OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(hash ${commit} PARENT_SCOPE)
endfunction()

unset(ENV{SOURCE_DATE_EPOCH})
commit_in(${WORK}/own 1700000000)
expect(${WORK}/own 1700000000 "own git history" ${hash})

commit_in(${WORK}/outer 946684800)
set(archived ${WORK}/outer/garvok-2.2.0)
file(MAKE_DIRECTORY ${archived}/packaging)
file(WRITE ${archived}/packaging/source-commit
    "1799062934 0123456789abcdef0123456789abcdef01234567\n")
expect(${archived} 1799062934 "packaging/source-commit" 0123456789abcdef0123456789abcdef01234567)

# The file as the repository holds it, not filled in by git archive: no time.
set(bare ${WORK}/outer/unfilled)
file(MAKE_DIRECTORY ${bare}/packaging)
file(WRITE ${bare}/packaging/source-commit "$Format:%ct %H$\n")
expect(${bare} "" "^$" "")

set(ENV{SOURCE_DATE_EPOCH} 1234567890)
expect(${archived} 1234567890 "SOURCE_DATE_EPOCH" 0123456789abcdef0123456789abcdef01234567)
expect(${bare} 1234567890 "SOURCE_DATE_EPOCH" "")
