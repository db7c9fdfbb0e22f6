#pragma once
// A folder that only this user can reach, inside a shared one (the
// temporary folder).
//
// `osPrivateFolder` creates the folder with mode 0700 when it is missing
// and then accepts it only when it is a real folder (not a link), owned by
// this process's user and open to nobody else. A folder that someone else
// made, or one with wider rights, is refused and left as it is: what lies
// in it may have been planted.
//
// `osUserId` is the number the folder names use to keep users apart.
//
// No state; any thread.

#include <string>

bool        osPrivateFolder(const char* path, std::string& error);
unsigned    osUserId();
