# Writes the installation's "manifest.txt" (one line a shipped pack: its MD5
# digest in 32 hexadecimal digits, " *", its name) and ".version" (the build
# number) beside the packs. The self-patcher compares them at every start.
#
#   cmake -DFOLDER=<folder> -DBUILD_NUMBER=<n> -DPACKS="a.tpk;b.tpk" -P QuorvelManifest.cmake
set(text "")
foreach(pack ${PACKS})
  file(MD5 ${FOLDER}/${pack} digest)
  string(APPEND text "${digest} *${pack}\n")
endforeach()
file(WRITE ${FOLDER}/manifest.txt.temp "${text}")
file(RENAME ${FOLDER}/manifest.txt.temp ${FOLDER}/manifest.txt)
file(WRITE ${FOLDER}/.version.temp "${BUILD_NUMBER}\n")
file(RENAME ${FOLDER}/.version.temp ${FOLDER}/.version)
