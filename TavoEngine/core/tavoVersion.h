#pragma once
// Program version and build number.
//
// The build number travels in fatal reports, replay headers and the backend
// user agent; it is set by the build (QUORVEL_BUILD_NUMBER).

#ifndef QUORVEL_BUILD_NUMBER
#define QUORVEL_BUILD_NUMBER 16891
#endif


constexpr int         kBuildNumber   = QUORVEL_BUILD_NUMBER;
constexpr const char* kProductName   = "Quorvel";
constexpr const char* kVersionString = "0.1.0";

// "Quorvel 0.1.0 (build 16891)"
const char* versionLine();

