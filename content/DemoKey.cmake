# The demo content's key pair, made once per build tree with minisign and
# never committed. Its public key is the default of SORVAND_CONTENT_KEY, so
# a build works unchanged against the demo server; content/ signs the demo
# lists with its secret key at build time. Included before store/, whose
# compiled-in key this sets.
find_program(SORVAND_MINISIGN minisign REQUIRED)
set(SORVAND_DEMO_KEY_DIR ${CMAKE_BINARY_DIR}/demo-key)
set(SORVAND_DEMO_SECRET_KEY ${SORVAND_DEMO_KEY_DIR}/demo.key)
set(SORVAND_DEMO_PUBLIC_KEY ${SORVAND_DEMO_KEY_DIR}/demo.pub)
if(NOT EXISTS ${SORVAND_DEMO_SECRET_KEY} OR NOT EXISTS ${SORVAND_DEMO_PUBLIC_KEY})
    file(MAKE_DIRECTORY ${SORVAND_DEMO_KEY_DIR})
    file(REMOVE ${SORVAND_DEMO_SECRET_KEY} ${SORVAND_DEMO_PUBLIC_KEY})
    execute_process(
        COMMAND ${SORVAND_MINISIGN} -G -W -p ${SORVAND_DEMO_PUBLIC_KEY} -s ${SORVAND_DEMO_SECRET_KEY}
        RESULT_VARIABLE made OUTPUT_QUIET ERROR_VARIABLE made_error)
    if(NOT made EQUAL 0)
        message(FATAL_ERROR "minisign could not make the demo key pair: ${made_error}")
    endif()
endif()
file(STRINGS ${SORVAND_DEMO_PUBLIC_KEY} demo_key_lines REGEX "^RW")
list(GET demo_key_lines 0 demo_key)

# A build tree whose demo key was made again: a key still set to the old
# demo key follows the new one; a publisher's key or an empty one stays.
if(DEFINED CACHE{SORVAND_DEMO_KEY} AND DEFINED CACHE{SORVAND_CONTENT_KEY}
   AND "${SORVAND_CONTENT_KEY}" STREQUAL "${SORVAND_DEMO_KEY}")
    set_property(CACHE SORVAND_CONTENT_KEY PROPERTY VALUE "${demo_key}")
endif()
set(SORVAND_DEMO_KEY "${demo_key}" CACHE INTERNAL "The public key of this build tree's demo content")
set(SORVAND_CONTENT_KEY "${demo_key}" CACHE STRING
    "The content publisher's minisign public key (its base64 line); empty for a trusted local server only")
if(NOT SORVAND_CONTENT_KEY STREQUAL "" AND NOT SORVAND_CONTENT_KEY MATCHES "^RW[A-Za-z0-9+/]+$")
    message(FATAL_ERROR "SORVAND_CONTENT_KEY is not the base64 line of a minisign public key: ${SORVAND_CONTENT_KEY}")
endif()
