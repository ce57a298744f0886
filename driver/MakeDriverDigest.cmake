# Writes the SHA-256 digest of the driver image IMAGE into the C file OUTPUT as kKestramilSha256, so that the
# program can tell the genuine Kestramil.sys from any other file of that name.
if(NOT EXISTS "${IMAGE}")
  message(FATAL_ERROR "The driver image ${IMAGE} is not there: build the x64 tree first (Tarnwick.exe carries "
                      "the digest of the x64 Kestramil.sys it ships with).")
endif()
file(SHA256 "${IMAGE}" digest)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${digest}")
file(WRITE "${OUTPUT}.tmp"
  "/* Made at build time from ${IMAGE}. */\n"
  "#include \"driver/DriverDigest.h\"\n\n"
  "const unsigned char kKestramilSha256[KESTRAMIL_DIGEST_SIZE] = {${bytes}};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
