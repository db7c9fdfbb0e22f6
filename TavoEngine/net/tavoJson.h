#pragma once
// The JSON reader's start-up.
//
// The backend answers some requests with JSON (wallet, loadouts, store
// data); the reader's tokenizer works from character-class tables built once
// at start-up (`jsonInit`), before anything is read.
//
// This is the reader's stand-in until the JSON reader is built: the tables
// do not exist yet, so `jsonInit` only records that start-up asked.
//
// Main thread only.

void jsonInit();
bool jsonInitialized();
