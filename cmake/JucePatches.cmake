# The LV2 wrapper in Debian's JUCE 7.0.5 (module juce_audio_plugin_client) has faults that no
# extension point reaches. At configure time this copies that one installed module into the build
# folder, applies the patch series in cmake/juce-patches in order (each patch mends one fault and
# says why in its header), and makes the plug-in's LV2 target compile the copy. Every other module,
# and every other target, uses the installed framework unchanged.

find_program(VINDRA_PATCH_EXECUTABLE patch REQUIRED)

# The JUCE release whose wrapper the hunks were made against (cmake/juce-patches/README.md says
# how to carry the series to another one).
set(VINDRA_JUCE_PATCHES_MADE_FOR 7.0.5)

function(vindra_use_patched_lv2_client plugin_target)
    set(module juce_audio_plugin_client)
    set(series_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/juce-patches)
    set(staging ${CMAKE_BINARY_DIR}/juce-patched-staging)
    set(patched ${CMAKE_BINARY_DIR}/juce-patched)
    get_target_property(installed_modules juce::${module} INTERFACE_JUCE_MODULE_PATH)

    # The version the module declares itself (what is patched), else the package's. Another
    # release only warns: a hunk that no longer applies stops the configure below anyway, and a
    # release that takes every hunk is judged by the tests each patch's header names.
    file(STRINGS ${installed_modules}/${module}/${module}.h declared REGEX "^[ \t]*version:")
    string(REGEX REPLACE "^[ \t]*version:" "" installed_version "${declared}")
    string(STRIP "${installed_version}" installed_version)
    if(installed_version STREQUAL "")
        set(installed_version "${JUCE_VERSION}")
    endif()
    if(NOT installed_version VERSION_EQUAL VINDRA_JUCE_PATCHES_MADE_FOR)
        message(WARNING "The LV2 wrapper patches in ${series_dir} were made for JUCE "
                        "${VINDRA_JUCE_PATCHES_MADE_FOR}, but the installed ${module} is JUCE "
                        "${installed_version} (${installed_modules}). Check each patch against "
                        "the installed wrapper and run the tests its header names "
                        "(see ${series_dir}/README.md).")
    endif()

    file(GLOB series CONFIGURE_DEPENDS ${series_dir}/*.patch)
    list(SORT series)
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${series})

    file(REMOVE_RECURSE ${staging})
    file(COPY ${installed_modules}/${module} DESTINATION ${staging})
    foreach(patch_file IN LISTS series)
        execute_process(
            COMMAND ${VINDRA_PATCH_EXECUTABLE} --batch --forward --fuzz=0 --no-backup-if-mismatch
                    --strip=1 --directory=${staging} --input=${patch_file}
            RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "${patch_file} no longer applies to ${installed_modules}/${module}:\n${output}")
        endif()
    endforeach()

    # Only files whose content changed are rewritten, so a reconfigure rebuilds nothing. A file
    # that only a patch since dropped from the series made leaves the copy.
    file(GLOB_RECURSE staged RELATIVE ${staging} ${staging}/*)
    file(GLOB_RECURSE previous RELATIVE ${patched} ${patched}/*)
    foreach(file IN LISTS previous)
        if(NOT file IN_LIST staged)
            file(REMOVE ${patched}/${file})
        endif()
    endforeach()
    foreach(file IN LISTS staged)
        configure_file(${staging}/${file} ${patched}/${file} COPYONLY)
    endforeach()
    file(REMOVE_RECURSE ${staging})

    # The LV2 wrapper's one source file, and the module headers it includes, come from the copy.
    set_property(TARGET juce_audio_plugin_client_LV2 PROPERTY
        INTERFACE_SOURCES ${patched}/${module}/juce_audio_plugin_client_LV2.cpp)
    target_include_directories(${plugin_target}_LV2 BEFORE PRIVATE ${patched})
    message(STATUS "LV2 wrapper: ${module} of JUCE ${installed_version} from ${installed_modules} with ${series_dir}")
endfunction()
