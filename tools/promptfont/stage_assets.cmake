# Fills DEST_DIR with links to every entry of SOURCE_DIR and the fallback face under the file
# name the UI loads it by; the generated faces already lie there. Run with cmake -P.
file(MAKE_DIRECTORY ${DEST_DIR})
file(GLOB entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
# The faces' names are the build's own: links to them that scripts/run.sh leaves in the source
# folder are not taken back from there.
list(REMOVE_ITEM entries promptfont NotoEmoji-Regular.ttf)
foreach(entry ${entries})
  file(CREATE_LINK ${SOURCE_DIR}/${entry} ${DEST_DIR}/${entry} SYMBOLIC)
endforeach()
file(CREATE_LINK ${FALLBACK_FONT} ${DEST_DIR}/NotoEmoji-Regular.ttf SYMBOLIC)
