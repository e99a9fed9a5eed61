# Installs @openai/codex@VERSION with npm into PREFIX unless that version is already there.
# Never fails: when the install cannot be done, the reason goes to STATUS_FILE, which the
# real-peer test reports when it skips.
file(REMOVE ${STATUS_FILE})

set(manifest ${PREFIX}/node_modules/@openai/codex/package.json)
if(EXISTS ${EXECUTABLE} AND EXISTS ${manifest})
    file(READ ${manifest} manifest_text)
    string(JSON installed_version ERROR_VARIABLE json_error GET "${manifest_text}" version)
    if(installed_version STREQUAL VERSION)
        message(STATUS "Codex CLI ${VERSION} is already installed in ${PREFIX}")
        return()
    endif()
endif()

find_program(NPM_EXECUTABLE npm)
if(NOT NPM_EXECUTABLE)
    file(WRITE ${STATUS_FILE}
        "npm is not installed, so the Codex CLI ${VERSION} could not be installed.")
    message(STATUS "npm is not installed; the Codex CLI real-peer test will skip")
    return()
endif()

file(MAKE_DIRECTORY ${PREFIX})
execute_process(
    COMMAND ${NPM_EXECUTABLE} install --prefix ${PREFIX} --no-audit --no-fund
            --no-save --loglevel=error @openai/codex@${VERSION}
    RESULT_VARIABLE npm_result
    OUTPUT_VARIABLE npm_output
    ERROR_VARIABLE npm_error
    TIMEOUT 540)
if(NOT npm_result EQUAL 0 OR NOT EXISTS ${EXECUTABLE})
    string(STRIP "${npm_error}" npm_error)
    file(WRITE ${STATUS_FILE}
        "npm install @openai/codex@${VERSION} did not install ${EXECUTABLE} "
        "(result: ${npm_result}): ${npm_error}")
    message(STATUS "The Codex CLI could not be installed (${npm_result}): ${npm_error}")
    return()
endif()
message(STATUS "Installed the Codex CLI ${VERSION} into ${PREFIX}")
