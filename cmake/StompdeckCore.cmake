# One static library holds the JUCE modules and all of the application's code, so that the
# app, the tests, the benchmarks and the tools compile them once.

set(STOMPDECK_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_devices juce_cryptography)

function(stompdeck_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Every file of the project includes the framework's module headers, which cost several CPU
# seconds to parse: each target with many files parses them once, into a precompiled header.
set(STOMPDECK_PRECOMPILED_HEADERS)
foreach(module IN LISTS STOMPDECK_JUCE_MODULES)
    list(APPEND STOMPDECK_PRECOMPILED_HEADERS "<${module}/${module}.h>")
endforeach()
function(stompdeck_precompile target)
    target_precompile_headers(${target} PRIVATE ${STOMPDECK_PRECOMPILED_HEADERS} ${ARGN})
endfunction()

file(GLOB_RECURSE STOMPDECK_CORE_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/Source/App/*.cpp")
list(FILTER STOMPDECK_CORE_SOURCES EXCLUDE REGEX "/Shell/AppEntry\\.cpp$|/Cli/CliEntry\\.cpp$")

file(GLOB STOMPDECK_IMAGES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Resources/images/*.png")
# The application icon, which the main window shows to the desktop (BinaryData::stompdeck_png).
list(APPEND STOMPDECK_IMAGES "${PROJECT_SOURCE_DIR}/Resources/icons/hicolor/128x128/apps/stompdeck.png")
# The fonts are embedded so that text looks the same whatever fonts the system has.
set(STOMPDECK_FONTS
    "${PROJECT_SOURCE_DIR}/Resources/fonts/OpenSans-Regular.ttf"
    "${PROJECT_SOURCE_DIR}/Resources/fonts/OpenSans-Bold.ttf")
juce_add_binary_data(stompdeck_images
    NAMESPACE BinaryData
    HEADER_NAME BinaryData.h
    SOURCES ${STOMPDECK_IMAGES} ${STOMPDECK_FONTS})
set_target_properties(stompdeck_images PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_library(stompdeck_core STATIC ${STOMPDECK_CORE_SOURCES})
add_library(stompdeck::core ALIAS stompdeck_core)
# Its headers need C++20, so consumers get it too, whatever standard they build with.
target_compile_features(stompdeck_core PUBLIC cxx_std_20)
set_source_files_properties(${STOMPDECK_CORE_SOURCES} PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")

set(STOMPDECK_JUCE_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_XRANDR=1
    JUCE_APPLICATION_NAME_STRING="Stompdeck"
    JUCE_APPLICATION_VERSION_STRING="${PROJECT_VERSION}")

stompdeck_precompile(stompdeck_core)
foreach(module IN LISTS STOMPDECK_JUCE_MODULES)
    # The module sources set up the framework's own macros before its headers: no precompiled header.
    # Their curl code still calls what Debian's libcurl marks deprecated, which is not ours to warn of.
    get_target_property(module_sources juce::${module} INTERFACE_SOURCES)
    if(module_sources)
        set_source_files_properties(${module_sources} TARGET_DIRECTORY stompdeck_core
            PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON
            COMPILE_OPTIONS "-Wno-deprecated-declarations")
    endif()
    # Module sources compile here only; consumers get just the headers and definitions.
    target_link_libraries(stompdeck_core PRIVATE juce::${module})
    target_include_directories(stompdeck_core SYSTEM INTERFACE
        $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(stompdeck_core INTERFACE
        $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
endforeach()

target_compile_definitions(stompdeck_core PUBLIC ${STOMPDECK_JUCE_DEFINITIONS})
target_include_directories(stompdeck_core PUBLIC "${PROJECT_SOURCE_DIR}/Source/App")
target_link_libraries(stompdeck_core
    PUBLIC stompdeck_images CURL::libcurl ALSA::ALSA PNG::PNG JPEG::JPEG Threads::Threads X11::X11
    PRIVATE juce::juce_recommended_config_flags)
