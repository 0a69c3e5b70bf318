# mendora_audio: the alert tone queue and spoken pages, on Qt Multimedia and Qt TextToSpeech, with the
# four built-in tones synthesised at build time by tools/make_tones.cpp.
# GLOBAL: the test and benchmark folders link these targets too, outside this directory's scope.
find_package(Qt6 6.4 REQUIRED COMPONENTS Multimedia TextToSpeech GLOBAL)

add_library(mendora_audio STATIC
  services/AlertProfile.cpp services/AlertProfile.h
  services/AlertQueue.cpp services/AlertQueue.h
  services/AudioPrefKeys.h
  services/AudioService.cpp services/AudioService.h
  services/QuietHours.cpp services/QuietHours.h
  services/Speech.cpp services/Speech.h
  platform/AlertPlayer.h
  platform/QtAlertPlayer.cpp platform/QtAlertPlayer.h
  platform/SpeechEngine.h
  platform/QtSpeechEngine.cpp platform/QtSpeechEngine.h
)
target_link_libraries(mendora_audio PUBLIC mendora_core Qt6::Multimedia Qt6::TextToSpeech)

# The tones: a small synthesiser run at build time; the WAV files are embedded as ":/sounds/<name>".
add_executable(make_tones ${PROJECT_SOURCE_DIR}/tools/make_tones.cpp)
set(_mendora_tones_dir ${CMAKE_CURRENT_BINARY_DIR}/sounds)
set(_mendora_tones)
foreach(_tone chime_high chime_mellow alarm_rapid ping)
  list(APPEND _mendora_tones ${_mendora_tones_dir}/${_tone}.wav)
endforeach()
add_custom_command(OUTPUT ${_mendora_tones}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_mendora_tones_dir}
  COMMAND make_tones ${_mendora_tones_dir}
  DEPENDS make_tones VERBATIM)
foreach(_f IN LISTS _mendora_tones)
  get_filename_component(_n ${_f} NAME)
  set_source_files_properties(${_f} PROPERTIES QT_RESOURCE_ALIAS ${_n} GENERATED TRUE)
endforeach()
qt_add_resources(mendora_audio "mendora_sounds" PREFIX "/sounds" FILES ${_mendora_tones})

list(APPEND MENDORA_AREA_LIBRARIES mendora_audio)
