# Embeds the bundled typefaces (fetched by scripts/setup.sh) into a target.
function(tovan_embed_fonts target)
  set(dir ${CMAKE_SOURCE_DIR}/assets/fonts/fetched)
  set(files
    Cairo-Regular.ttf Cairo-Medium.ttf Cairo-SemiBold.ttf Cairo-Bold.ttf
    IBMPlexSansArabic-Regular.ttf IBMPlexSansArabic-Medium.ttf
    IBMPlexSansArabic-SemiBold.ttf IBMPlexSansArabic-Bold.ttf)
  set(paths)
  foreach(f IN LISTS files)
    if(NOT EXISTS ${dir}/${f})
      message(FATAL_ERROR "Font ${f} is missing: run scripts/setup.sh")
    endif()
    list(APPEND paths ${dir}/${f})
  endforeach()
  qt_add_resources(${target} tovan_fonts PREFIX /fonts BASE ${dir} FILES ${paths})
endfunction()

# Embeds the icons and pictures under assets/ as ":/svg/..." and ":/png/...".
function(tovan_embed_assets target)
  file(GLOB_RECURSE assets CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/assets/png/*.png ${CMAKE_SOURCE_DIR}/assets/png/*.jpg
    ${CMAKE_SOURCE_DIR}/assets/svg/*.svg)
  if(assets)
    qt_add_resources(${target} tovan_assets PREFIX / BASE ${CMAKE_SOURCE_DIR}/assets FILES ${assets})
  endif()
endfunction()
