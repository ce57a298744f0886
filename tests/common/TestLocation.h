// The security of the program's location as a test presents it: the descriptor in the environment variable
// TARNWICK_TEST_LOCATION_SDDL (its text form, given for every file and folder alike) in place of the file
// system's. Used in the tests' own processes and by the test build of Tarnwick.exe (tests/e2e), never by
// the program that ships.
#ifndef TARNWICK_TESTS_COMMON_TESTLOCATION_H
#define TARNWICK_TESTS_COMMON_TESTLOCATION_H

extern const wchar_t kTestLocationSddlVariable[];

// Sets the location check's reader to present the variable's descriptor, when it is set; true then.
bool UseTestLocationFromEnvironment();

#endif
