/* The SHA-256 digest of the Kestramil.sys this program ships with, made from the driver when the program
   is built. Both builds of Tarnwick.exe carry the digest of the one (x64) driver. */
#ifndef TARNWICK_DRIVER_DRIVERDIGEST_H
#define TARNWICK_DRIVER_DRIVERDIGEST_H

#define KESTRAMIL_DIGEST_SIZE 32

#ifdef __cplusplus
extern "C" {
#endif

extern const unsigned char kKestramilSha256[KESTRAMIL_DIGEST_SIZE];

#ifdef __cplusplus
}
#endif

#endif
