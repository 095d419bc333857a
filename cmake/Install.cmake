# Installing Vindera as a desktop program (`make install`) and its Debian package
# (`make package`). Everything goes below CMAKE_INSTALL_PREFIX; nothing into a home folder.
include(GNUInstallDirs)

# The changelog's newest entry is this version's release; the metainfo takes its date.
file(STRINGS ${CMAKE_SOURCE_DIR}/data/debian/changelog changelog_lines)
list(GET changelog_lines 0 changelog_head)
if(NOT changelog_head MATCHES "^vindera \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "data/debian/changelog: the newest entry is not version ${PROJECT_VERSION}")
endif()
foreach(line ${changelog_lines})
    if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
        set(day ${CMAKE_MATCH_1})
        set(year ${CMAKE_MATCH_3})
        set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
        list(FIND months ${CMAKE_MATCH_2} month)
        break()
    endif()
endforeach()
math(EXPR month "${month} + 1")
string(REGEX REPLACE "^([0-9])$" "0\\1" month ${month})
string(REGEX REPLACE "^([0-9])$" "0\\1" day ${day})
set(VINDERA_RELEASE_DATE ${year}-${month}-${day})
set(VINDERA_MAINTAINER "Vindera developers <vindera@example.org>"
    CACHE STRING "Maintainer of the Debian package: name <address>")

set(VINDERA_DATA ${CMAKE_SOURCE_DIR}/data)
set(VINDERA_GENERATED ${CMAKE_BINARY_DIR}/install-data)

install(TARGETS vindera vdx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# "Kurzanleitung öffnen" finds it at ../share/vindera beside bin, wherever the prefix is.
install(FILES doc/manual.htm DESTINATION ${CMAKE_INSTALL_DATADIR}/vindera)

install(FILES ${VINDERA_DATA}/${VINDERA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${VINDERA_DATA}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${VINDERA_DATA}/vdx.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vdx)

# The metainfo names the home page and its screenshot only when the build has a home page:
# an address made up here would send software centres to a host that is not ours.
set(VINDERA_METAINFO_WEB "")
if(VINDERA_HOMEPAGE)
    string(REGEX REPLACE "/$" "" homepage_base "${VINDERA_HOMEPAGE}")
    string(CONCAT VINDERA_METAINFO_WEB
        "  <url type=\"homepage\">${VINDERA_HOMEPAGE}</url>\n"
        "  <screenshots>\n"
        "    <screenshot type=\"default\">\n"
        "      <caption>The main window with categories and addresses</caption>\n"
        "      <caption xml:lang=\"de\">Das Hauptfenster mit Kategorien und Adressen</caption>\n"
        "      <image>${homepage_base}/screenshots/main-window.png</image>\n"
        "    </screenshot>\n"
        "  </screenshots>\n")
endif()
configure_file(${VINDERA_DATA}/${VINDERA_APP_ID}.metainfo.xml.in
               ${VINDERA_GENERATED}/${VINDERA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${VINDERA_GENERATED}/${VINDERA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the changelog go compressed, without a time stamp in the gzip header.
find_program(VINDERA_GZIP gzip REQUIRED)
function(vindera_install_gzipped source destination)
    get_filename_component(name ${source} NAME)
    execute_process(COMMAND ${VINDERA_GZIP} -9nc ${source}
                    OUTPUT_FILE ${VINDERA_GENERATED}/${name}.gz RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip ${source} failed")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    install(FILES ${VINDERA_GENERATED}/${name}.gz DESTINATION ${destination})
endfunction()
# The manual pages' headers name this version.
foreach(page vdx.1 vindera.1)
    configure_file(${VINDERA_DATA}/${page} ${VINDERA_GENERATED}/man/${page} @ONLY)
    vindera_install_gzipped(${VINDERA_GENERATED}/man/${page} ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# The package's name, lower case, as Debian wants its documentation folder.
set(VINDERA_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/vindera)
vindera_install_gzipped(${VINDERA_DATA}/debian/changelog ${VINDERA_DOCDIR})
install(FILES ${VINDERA_DATA}/debian/copyright DESTINATION ${VINDERA_DOCDIR})

# The Debian package: `make package` writes build/vindera_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vindera)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VINDERA_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the programs link come from dpkg-shlibdeps. Qt loads its platform plugins at
# run time, where dpkg-shlibdeps cannot see them, and libqt6gui6 only recommends them: without
# them the window cannot open.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# German standard buttons, the credential store (QtKeychain loads libsecret at run time),
# links and mail opened in the desktop's programs, a native window on Wayland desktops; the
# ISDN call monitor.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, libsecret-1-0, xdg-utils, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libcapi20-3")
if(VINDERA_HOMEPAGE)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VINDERA_HOMEPAGE}")
endif()
# CPack indents the lines after the first itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[private address book with encrypted address files
Vindera keeps a user's addresses in one file encrypted under the user's
password with one of six block ciphers. Addresses are grouped in categories
and found with a quick search; they can be imported from CSV files and
exported as text or HTML. Vindera also encrypts any file with a password,
names the caller of incoming ISDN calls and sends short messages.
.
The user interface is in German. The command-line tool vdx scripts address
books and the file encryption.]=])
include(CPack)
