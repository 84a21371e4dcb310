# The page's files stored in the program. With VELMAR_UI the page is built with npm (ui/dist);
# without it (the sanitizer build) the small built-in page of app/assets/fallback is stored, so
# everything still links. velmar-embed-assets compresses each file into a generated table.
#   velmar_embed_assets(velmar_asset_table)  # a static library defining embedded_asset_table()

function(velmar_embed_assets target)
  add_executable(velmar-embed-assets ${PROJECT_SOURCE_DIR}/app/assets/embed_assets_main.cpp)
  target_link_libraries(velmar-embed-assets PRIVATE PkgConfig::BROTLIENC OpenSSL::Crypto)
  velmar_compile_options(velmar-embed-assets)

  if(VELMAR_UI)
    find_program(NPM_EXECUTABLE npm REQUIRED)
    set(ui ${PROJECT_SOURCE_DIR}/ui)
    file(GLOB_RECURSE ui_inputs CONFIGURE_DEPENDS ${ui}/src/*)
    list(APPEND ui_inputs ${ui}/index.html ${ui}/package.json ${ui}/package-lock.json ${ui}/vite.config.ts
         ${ui}/tsconfig.json)
    set(page_dir ${ui}/dist)
    set(page_stamp ${PROJECT_BINARY_DIR}/generated/ui-dist.stamp)
    add_custom_command(OUTPUT ${page_stamp}
                       COMMAND ${NPM_EXECUTABLE} run build --silent
                       COMMAND ${CMAKE_COMMAND} -E touch ${page_stamp}
                       WORKING_DIRECTORY ${ui} DEPENDS ${ui_inputs}
                       COMMENT "Building the page with npm")
  else()
    set(page_dir ${PROJECT_SOURCE_DIR}/app/assets/fallback)
    file(GLOB page_stamp CONFIGURE_DEPENDS ${page_dir}/*)
  endif()

  set(table ${PROJECT_BINARY_DIR}/generated/embedded_asset_table.cpp)
  add_custom_command(OUTPUT ${table}
                     COMMAND velmar-embed-assets ${page_dir} ${table}
                     DEPENDS velmar-embed-assets ${page_stamp}
                     COMMENT "Storing the page's files")
  add_library(${target} STATIC ${table})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  velmar_compile_options(${target})
endfunction()
