# The film type designer and its three filters: the film model with grain over the
# positional frame's scratch images, the spline curve tables, and the preset tables.
add_library(tav_filters_film STATIC
  ${CMAKE_CURRENT_LIST_DIR}/FilmModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilmTypeDesigner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilmTypePanels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilmTypePresets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilmTypes.cpp)
target_include_directories(tav_filters_film PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tav_filters_film PUBLIC tav_filters_tone2 tav_filters_positional tav_filterframework tav_pointframe
                      gui_curves plrt)

# The module's registration list names these classes.
target_link_libraries(tav_filters PUBLIC tav_filters_film)

# The Cross Processing thumbnails are rendered by the bitmap generator with the film model.
target_sources(tav_bitmap_generator PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FilmTypeThumbnails.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilmModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilmTypePresets.cpp)
target_link_libraries(tav_bitmap_generator PRIVATE gui_curves)
