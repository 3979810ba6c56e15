# Two static libraries hold the JUCE modules and all of the application's code, so that the app,
# the command line, the tests, the benchmarks and the tools compile them once:
# - stompdeck_core (stompdeck::core): the framework's modules without a window (no graphics, no
#   GUI) and every folder of Source/App but the UI's; the command line links only it;
# - stompdeck_ui (stompdeck::ui): the framework's graphics and GUI modules and the folders that
#   draw (STOMPDECK_UI_FOLDERS), on top of the core; the application and the tests link it.

set(STOMPDECK_CORE_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_audio_basics juce_audio_devices juce_cryptography)
set(STOMPDECK_UI_JUCE_MODULES juce_graphics juce_gui_basics juce_gui_extra)
set(STOMPDECK_JUCE_MODULES ${STOMPDECK_CORE_JUCE_MODULES} ${STOMPDECK_UI_JUCE_MODULES})
set(STOMPDECK_UI_FOLDERS Style Selection Screens Shell)

function(stompdeck_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Every file of the project includes the framework's module headers, which cost several CPU
# seconds to parse: each target with many files parses them once, into a precompiled header.
# stompdeck_precompile(target [CORE] [header...]): CORE for a target that links only the core,
# whose header then holds only the core's modules.
function(stompdeck_precompile target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "CORE" "" "")
    if(ARG_CORE)
        set(modules ${STOMPDECK_CORE_JUCE_MODULES})
    else()
        set(modules ${STOMPDECK_JUCE_MODULES})
    endif()
    set(headers)
    foreach(module IN LISTS modules)
        list(APPEND headers "<${module}/${module}.h>")
    endforeach()
    target_precompile_headers(${target} PRIVATE ${headers} ${ARG_UNPARSED_ARGUMENTS})
endfunction()

file(GLOB_RECURSE STOMPDECK_APP_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Source/App/*.cpp")
list(FILTER STOMPDECK_APP_SOURCES EXCLUDE REGEX "/Shell/AppEntry\\.cpp$|/Cli/CliEntry\\.cpp$")
list(JOIN STOMPDECK_UI_FOLDERS "|" ui_folders)
set(STOMPDECK_CORE_SOURCES ${STOMPDECK_APP_SOURCES})
list(FILTER STOMPDECK_CORE_SOURCES EXCLUDE REGEX "/Source/App/(${ui_folders})/")
set(STOMPDECK_UI_SOURCES ${STOMPDECK_APP_SOURCES})
list(FILTER STOMPDECK_UI_SOURCES INCLUDE REGEX "/Source/App/(${ui_folders})/")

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

# A module's own sources compile in one library only; consumers get just its headers and
# definitions. The module sources set up the framework's own macros before its headers: no
# precompiled header. Their curl code still calls what Debian's libcurl marks deprecated, which is
# not ours to warn of.
function(stompdeck_module_sources library module)
    get_target_property(module_sources juce::${module} INTERFACE_SOURCES)
    if(module_sources)
        set_source_files_properties(${module_sources} TARGET_DIRECTORY ${library}
            PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON
            COMPILE_OPTIONS "-Wno-deprecated-declarations")
    endif()
    target_include_directories(${library} SYSTEM INTERFACE
        $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${library} INTERFACE
        $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
endfunction()

add_library(stompdeck_core STATIC ${STOMPDECK_CORE_SOURCES})
add_library(stompdeck::core ALIAS stompdeck_core)
# Its headers need C++20, so consumers get it too, whatever standard they build with.
target_compile_features(stompdeck_core PUBLIC cxx_std_20)
set_source_files_properties(${STOMPDECK_CORE_SOURCES} PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
stompdeck_precompile(stompdeck_core CORE)
foreach(module IN LISTS STOMPDECK_CORE_JUCE_MODULES)
    stompdeck_module_sources(stompdeck_core ${module})
    target_link_libraries(stompdeck_core PRIVATE juce::${module})
endforeach()
target_compile_definitions(stompdeck_core PUBLIC ${STOMPDECK_JUCE_DEFINITIONS})
target_include_directories(stompdeck_core PUBLIC "${PROJECT_SOURCE_DIR}/Source/App")
target_link_libraries(stompdeck_core
    PUBLIC CURL::libcurl ALSA::ALSA Threads::Threads
    PRIVATE juce::juce_recommended_config_flags)

add_library(stompdeck_ui STATIC ${STOMPDECK_UI_SOURCES})
add_library(stompdeck::ui ALIAS stompdeck_ui)
set_source_files_properties(${STOMPDECK_UI_SOURCES} PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
stompdeck_precompile(stompdeck_ui)
# It asks the framework's header for its X declarations, which the shared header was made without.
set_source_files_properties("${PROJECT_SOURCE_DIR}/Source/App/Shell/XEventPump.cpp"
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
foreach(module IN LISTS STOMPDECK_UI_JUCE_MODULES)
    # Linking the module would bring the core's modules' sources again (they are its
    # dependencies): only its own sources, headers, definitions and system libraries come in.
    stompdeck_module_sources(stompdeck_ui ${module})
    get_target_property(module_sources juce::${module} INTERFACE_SOURCES)
    if(module_sources)
        target_sources(stompdeck_ui PRIVATE ${module_sources})
    endif()
    target_include_directories(stompdeck_ui PRIVATE
        $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(stompdeck_ui PRIVATE
        $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
    get_target_property(module_libraries juce::${module} INTERFACE_LINK_LIBRARIES)
    if(module_libraries)
        list(FILTER module_libraries EXCLUDE REGEX "^(juce::)?juce_")
        target_link_libraries(stompdeck_ui PUBLIC ${module_libraries})
    endif()
endforeach()
target_link_libraries(stompdeck_ui
    PUBLIC stompdeck_core stompdeck_images PNG::PNG JPEG::JPEG X11::X11
    PRIVATE juce::juce_recommended_config_flags)
