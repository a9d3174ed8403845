# The form test builds the generated form of the main window on its own.
set_property(TARGET ${exe} PROPERTY AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/src/mainwindow)
