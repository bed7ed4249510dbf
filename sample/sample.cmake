# The sample database's SQL, compiled into vt_db as the Qt resource "sample"
# (files under :/vantorin/sample/), read when the sample is first built.
target_sources(vt_db PRIVATE ${CMAKE_CURRENT_LIST_DIR}/sample.qrc)
