#pragma once
// The services that the presentation layers (graphics, sound, input, the
// menus and the HUD's text) and the game's catalogues use of the rest of
// the program, and the names under which code calls them.
//
// The rule is the one of the game's table (game/match/serviceNames.h): an
// operation has one name, the one its owning module gives it, and every
// caller uses that name (no forwarding aliases, no second copies of a
// value). Each line is
//
//   name a caller may look for        what to call           where it lives
//
// Lines marked "=" name the service exactly as the caller knows it. Paths
// are relative to TavoEngine/ unless they begin with game/; the engine
// never includes a game header, so game-side services are reached through
// the game object's slots (app/tavoEngineApp.h) or through
// interfaces the game installs at start-up.
//
// The last section lists the stand-ins that earlier code put in place of
// the presentation layers, each with the name its owning module gives it.
// The module that builds the owner replaces the stand-in (it does not wrap
// it) and renames its callers; until then the stand-in's name is the one
// to call.
//
// ---------------------------------------------------------------------------
// Engine core and scripting
//
// Console and commands
//   CCommand (Execute, IsLevelBound, the context word `context`; a destroyed
//     command object leaves the command map)   =                    util/tavoConsole.h
//   consoleRegister, consoleRegisterFn, consoleExecute   =             util/tavoConsole.h
//   consoleQueue                        =                              util/tavoPendingCmd.h
//   consoleQueueText                    = (with the lines' origin)     util/tavoExec.h
//   consoleTypeChar                     =                              menus/tavoChatLine.h
//   submitChat (key code)               chatLineKey                    menus/tavoChatLine.h
//   getConsoleInputLine                 chatLineIsOpen (the open flag) and
//                                       chatLineDisplayText (the line, "%" doubled)
//                                                                      menus/tavoChatLine.h
//   runMenuCmdScriptByHash              runMenuCmdScriptHash           util/tavoMenuCmd.h
//   the "loadmenu" and "clearmenu" commands   =                        world/tavoMenuCommands.cpp
//   loadMenu, unloadAllMenus, fadeOutMenu, unloadMenu   =             menus/tavoMenuList.h
//   setFocusId                          =                              menus/tavoMenuServices.h
//   focusMenuItemByName                 setFocusByName                 menus/tavoMenuServices.h
//
// Symbols
//   symSet, symSetInt, symSetFloat, symSetHash, symGet, symGetBuf,
//     symGetBufHash, symGetPtr, symGetInt, symIsTrue, symIsTrueHash,
//     symExpand, symExpandWide, regSyncSettings   =                   util/tavoSymbol.h
//   textToBool                          =                              core/tavoString.h
//   getAccessLevel                      =                              menus/tavoChatLine.h
//
// Tokenised lines
//   CConsoleArgs: ArgIs, HasArgs, NumArgsIs, ArgInt, ArgFloat, ArgBool,
//     ArgIsNumber, GetArgString, EndsWithOpenBrace, EndsWithCloseBrace,
//     GetRestFrom, JoinArgs, TokenizeString, ValidArg, UnknownArg   = core/tavoConsoleArgs.h
//   CConsoleArgs::ArgIsInt (index)      CConsoleArgs::ArgIsInt (index, 0)   core/tavoConsoleArgs.h
//   CConsoleArgs::InitFromString        CConsoleArgs::TokenizeStr, or the
//                                       constructor from a text        core/tavoConsoleArgs.h
//   CConsoleArgs::UnknownArgNoClose     CConsoleArgs::UnknownArg       core/tavoConsoleArgs.h
//   the tokenizer options               splitOnComma, splitOnSlash, splitOnEquals,
//                                       hashComments (fields)          core/tavoConsoleArgs.h
//   parserError                         =                              core/tavoConsoleArgs.h
//   debugPrintf                         =  (cut at 511 characters, discarded)   util/tavoConsole.h
//
// Script files and records
//   CScriptFile: Open, NextLine, Close  =                              util/tavoScriptFile.h
//   CRecord: CRecord, ExecLine, BuildQuickRecordLookup, QuickLookup   = recorddb/tavoRecord.h
//   CRecord::FindProperty (record, hash)   record->FindProperty (hash) recorddb/tavoRecord.h
//   CKeywordTable: Reserve, Add, Find, FindName   =                    core/tavoKeywordTable.h
//       (the default: SetDefaultValue)
//
// Files and memory
//   fileOpen (path, buffer record, flags)   fileOpen (path, CMemReader, flags)   files/tavoFile.h
//   fileOpenWrite, fileWrite, fileOpenRead, fileSize, fileRead, fileClose   =   files/tavoFileHandles.h
//       (written files close with fileCloseWrite)
//   getTempDirectory                    getTempFolder                  files/tavoFileHandles.h
//   CMemReader: ReadString, ReadBytes, ReadShorts, ReadInts, ReadInt   = core/tavoMemReader.h
//   the named free-list pools           CObjectPool                    core/tavoObjectPool.h
//   CStringBuilder::Append              =                              core/tavoStringBuilder.h
//
// Name hash and text helpers
//   nameHash, nameHashNoCase            =                              core/tavoHash.h
//   stristrWild, wildcardCompare, wildcardMatch, cutAtLastChar,
//     afterLastChar, extractBetween, boundedStrcat, hasPathSlash, hasChar,
//     textToFloat, textToInt, stringToFloat, stringToInt, isIntText,
//     groupDigitsInPlace                =                              core/tavoString.h
//   stringFromInt                       =                              util/tavoRegistry.h
//   vec3FromText (text) -> 3 floats     vec3FromTextZeroed (one number
//                                       fills all three)               core/tavoMathHelpers.h
//
// Maths
//   matMultiply, matMultiplyInPlace, matOrtho, matPerspective   =      core/tavoMath.h
//   matRotationZ (matrix, degrees)      matRotationZ (degrees) -> matrix    core/tavoMath.h
//   matCameraLookAt                     matLookAt                      core/tavoMath.h
//   vec3Length, vec3Normalize, vec3HeadingDegrees, vec3RotateAxis   =  core/tavoMath.h
//   rotationAboutAxis (axis, out, radians)   mat3AxisAngle (axis, radians)   core/tavoMath.h
//   sineWave                            =                              core/tavoMathHelpers.h
//   colorFromPackedRGBA, colorToPackedRGBA, colorToPackedABGR   =      core/tavoColor.h
//   colorLerp                           colorBlend                     core/tavoColor.h
//   colorLerpHsv                        colorBlendHSV                  core/tavoColor.h
//   CFloatRamp::Start, CFloatRamp::RampTo   =  (the fading-out flag is
//                                       `frozen`)                      core/tavoMath.h
//
// Cosmetic generators (never the lockstep generator)
//   lehmerRand, lehmerRandRange, mwcRand, mwcRandRange   =             core/tavoLocalRandom.h
//   the run-time library's rand         localRand (0..32767; seeded from the
//                                       clocks' counter at start-up,
//                                       localRandSeedFromClock)
//                                                                      core/tavoLocalRandom.h
//   vec3JitterLocal                     =  (draws localRand)           core/tavoMath.h
//
// Clocks and counters
//   clockTick, perfTicks, perfFrequency =                              core/tavoClock.h
//   the tick counter                    stepCounter                    core/tavoClock.h
//   gameClock                           clockGameTime                  core/tavoClock.h
//   renderFrameCounter                  frameCounter                   core/tavoClock.h
//   the engine clock in seconds         perfSeconds                    core/tavoClock.h
//   getGameApp                          =                              app/tavoEngineApp.h
//   the pause counter, the time scale   CEngineApp::pauseLevel, speed  app/tavoEngineApp.h
//   the sound, lighting and chat switches   SEngineAppOptions::soundEnabled,
//                                       lightingEnabled, chatEnabled   core/tavoCommandLine.h
//   Gfx_FOV, Gfx_NearPlane, Gfx_FarPlane   CEngineSettings::gfxFOV, gfxNearPlane,
//                                       gfxFarPlane                    world/tavoSettings.h
//
// Window and input events
//   gameWindowProc, applyMouseLock      =                              app/tavoGameWindow.h
//   drainGameLoopEvents                 =                              app/tavoEventQueue.h
//   clearKeyStates                      =                              input/tavoKeyStates.h
//   addInputModeActivity                =                              input/tavoInputServices.h
//   onKeyEvent, onCharEvent             =                              input/tavoKeyBindings.h
//   leftMouseHeld                       bit 0 of mouseButtonMask and of
//                                       previousMouseButtonMask        input/tavoInputState.h
//       (the game's leftMouseHeld, game/player/playerServices.h, reads the same)
//
// Reports and the browser
//   fatalError                          =  (help page by number)       core/tavoFatal.h
//   reportToHelpPage                    openHelpPage                   core/tavoFatal.h
//   openUrl                             =                              util/tavoRegistry.h
//   quitNow                             =                              util/tavoExec.h
//   lightingRelease                     =  (a quit step)               input/tavoLighting.h
//
// ---------------------------------------------------------------------------
// World, levels and physics
//
//   CBaseObject (flags word, releaseNotifier / ownerNotifier / linkNotifier,
//     lastVisibleFrame, ~CBaseObject releasing the id and the child lists),
//     AsPhysObj, GetTypeName, WasVisibleRecently   =                   world/tavoBaseObject.h
//   the flag bits: 0x80 dead, 0x4000, 0x40000, 0x80000, 0x100000,
//     0x2000000                         kObjDead, kObjKeepOnClear, kObjAlwaysVisible,
//                                       kObjHidden, kObjEditorOnly, kObjTunedSphere   world/tavoBaseObject.h
//       (the frame renderer's scene pass, gfx/tavoFrameRenderer.h)
//   the flag 0x400000 (an owned model instance skips its pose update)
//                                       kOwnerNoAnimation              gfx/tavoModel.h
//   the object's destroy-notification list   CPhysObj::destroyNotifier world/tavoPhysObj.h
//   CDestroyNotifier (Subscribe, Fire, Clear: notify and unlink)   =   core/tavoLinkSet.h
//   CHandlePool::Remove (pool, handle field, object)
//                                       CHandlePool::Remove (handle field, object)   core/tavoHandlePool.h
//   the render and world transforms     CPhysObj::renderMatrix, worldMatrix (row 1 forward,
//                                       row 3 the position)            world/tavoPhysObj.h
//   the child object list               CBaseObject::children          world/tavoBaseObject.h
//   the travel reference point of the "anim" command's directional blend
//                                       not kept by placed objects; the command's
//                                       owner decides the point (position +
//                                       CPhysObj::GetVelocity is at hand)   world/tavoPhysObj.h
//   WorldObject::GetPosition            CPhysObj::Position()           world/tavoPhysObj.h
//   CWorldObject::GetVelocity           CPhysObj::GetVelocity          world/tavoPhysObj.h
//   CPhysObj::SyncRenderTransform, GetWorldBoundingSphere,
//     GetBoundingRadius, Render; CDrawableObject::DrawQueued   =       world/tavoPhysObj.h, tavoBaseObject.h
//   CPhysObj::GetModelInstance, IsModelObject, AttachEmitters,
//     DetachEmitter                     =                              world/tavoPhysObj.h
//   CPhysObj::TestAnimCondition (text)  =  slot 35; false for every class   world/tavoPhysObj.h
//   OnEmitterDestroyed (emitter)        CBaseObject::OnEmitterDestroyed; a world object
//                                       drops the emitter (CWorldObject) world/tavoWorldObject.h
//   CWorldObject::PlayAnimScript        CPhysObj::PlayAnimScript (every placed object)   world/tavoPhysObj.h
//   CWorldObject::StopAnimScript (name) CPhysObj::StopAnimScripts      world/tavoAnimScript.cpp, tavoPhysObj.h
//   CWorldObject::SetSoundSlot, StopSoundSlot, HasSoundSlot
//                                       CPhysObj::SetSoundSlot, StopSoundSlot, HasSoundSlot
//                                       (four slots; the per-frame move, pause and
//                                       stop: CPhysObj::UpdateSoundSlots)   world/tavoPhysObj.h
//   the two render lists                objectList(kListAllObjects), objectList(kListAllObjects2)
//                                                                      world/tavoObjectLists.h
//   CGlobalLight (direction, diffuse, ambient), read per frame through
//     globalLightForFrame               =                              world/tavoGlobalLight.h
//   the level's fog colour, fog arguments and clear colour
//                                       levelViewSettings() (fogColor, fogArgs, canvasColor)
//                                                                      world/tavoLevelRecords.h
//   levelCameraRotation (slot), levelCameraYaw (slot)   =              world/tavoLevelRecords.h
//   getSessionFlags (0x04 window moved or sized, 0x20 frames skipped)
//                                       = (kSessionNoDraw, set by setSessionWindowMoving;
//                                       kSessionSkipping, by setSessionSkipping)   world/tavoSession.h
//   drawMapDetails                      drawLevelDetails (run by the scene pass,
//                                       renderFrame; cells through CMapDetails)
//                                                                      world/tavoLevelObjects.h, gfx/tavoMapDetails.h
//   CNavDebugDraw (the scene pass's navigation debug drawing; draws nothing)
//                                       CNavDebugDraw::Draw (view)     world/tavoNavDebugDraw.h
//   physGroupMaskByName ("decalSeg")    =                              world/tavoPhysicsGroups.h
//   physRayTest (from, to, mask, hit point, part, normal, object, surface kind)
//                                       physRayTest (from, to, mask, point, fraction,
//                                       normal, object, archetype: kArchetypeConcrete 0,
//                                       Grass 1, Dirt 2, OffLimits 3; left as it was
//                                       without a material)            world/tavoPhysQueries.h, tavoPhysicsMaterials.h
//   the anim-script operations: startAnimScript, CAnimScript::Update,
//     getAnimation                      =                              gfx/tavoAnimation.h
//
// ---------------------------------------------------------------------------
// The game object, the match and the replay stream
//
// The game object is `getGameApp()` (a `CGameAppBase*`, null before the game
// registers); its queries are slots of app/tavoEngineApp.h, named as
// the game interface names them (the number is the slot).
//
//   getGameApp                          =                              app/tavoEngineApp.h
//   CGameApp::InMatch                   IsInMatch (82)                 app/tavoEngineApp.h
//   CGameApp::InMatchPlay               IsMatchRunning (83)            app/tavoEngineApp.h
//   CGameApp::ShowsChatNotices          ChatShowsInGame (96)           app/tavoEngineApp.h
//       (a match is being played and neither the session-master nor the
//       lobby-match menu is up)
//   CGameApp::ShowsSpectatorChat        ShowSpectatorChat (100)        app/tavoEngineApp.h
//       ("varn toggleSpecChat" flips or sets it)
//   CGameApp::ToolTipsAllowed           ShowGameToolTips (84)          app/tavoEngineApp.h
//       (true outside a match, else the game's tool-tip setting)
//   CGameApp::CheckGameValidation       = (70)                         app/tavoEngineApp.h
//   CGameApp::PlayerStateCheck, CGameApp::CheckPlayerState
//                                       HudConditionHolds (93) with the value of an
//                                       `EPlayerCheck`                 menus/tavoPlayerCheck.h
//       (the "VarnPlayerCheck" value map: names, numbers and tests in one
//       table; "ToolTipVisible" reads `activeToolTipText`,
//       "ModeActiveRegion" `mouseOverClickable`, menus/tavoMenuFocus.h)
//   CGameApp::OpenNamedLink (CRichTextLink)   = (101)                  app/tavoEngineApp.h,
//                                                                      menus/tavoRichTextLink.h
//   CGameApp::DecorateChatLine          DecorateChatText (102)         app/tavoEngineApp.h
//   CGameApp::IsChatIgnored             IsIgnoredSender (104)          app/tavoEngineApp.h
//   CGameApp::IsChannelChatIgnored      IsChatFromIgnored (105)        app/tavoEngineApp.h
//   CGameApp::IsAllyAway                IsIdleTeammate (57)            app/tavoEngineApp.h
//   CGameApp::IsPlayerSlow              IsPlayerLagging (58)           app/tavoEngineApp.h
//   CGameApp::StatLabel, StatSymbol     GetStatKey (40), GetStatSymbol (41)
//                                       ("" for a row outside the table)   app/tavoEngineApp.h
//   CGameApp::GetPlayerCraftPosition    = (61)                         app/tavoEngineApp.h
//   CGameApp::UpdateCamera (camera record)
//                                       UpdateGameCamera (67) with a `CGameCameraPose`
//                                                                      app/tavoEngineApp.h
//   CGameApp::ShadowFollowsDistance     = (32; true while a match runs, over or not)
//                                                                      app/tavoEngineApp.h
//   CGameApp::BeginRender, EndRender    BeginSceneDraw (36), EndSceneDraw (37)
//                                                                      app/tavoEngineApp.h
//   CPlayerBaseCommand::Execute         = (name hash kPlayerBaseCommandHash)
//                                                                      game/match/playerBaseCommand.h
//   the match time                      matchTime                      world/tavoSession.h
//   the paused state                    CEngineApp::PauseLevel() > 0   app/tavoEngineApp.h
//   currentQuarter                      =                              game/match/matchClock.h
//   the newest tick of received player commands
//                                       highestReceivedCommandTick     game/player/playerNet.h
//   replayIsRecording, replayWrite, replayIsPlayingNetGame
//                                       =                              game/match/replayStream.h
//       Engine code reaches the recording stream through the symbol
//       journal the game installs (util/tavoSymbolJournal.h):
//       `symbolJournal().IsRecording()`, then `Serialize` (which reads
//       instead while a replay plays, so test IsRecording first).
//       `currentQuarter`, the newest received command tick and
//       `replayIsPlayingNetGame` have no engine route yet: the engine code
//       that needs one declares an installed query (core/tavoInstalled.h)
//       that the game answers with these.
//
// ---------------------------------------------------------------------------
// Player, craft and units
//
//   the loadout symbols "VarnLocal", "Part1Local".."Part8Local" ("PriNone",
//     "StrNone", "SpeNone", "CorNone", "EngNone" empty), "Flair1Local"..
//     "Flair3Local" ("NoFlair"), "Pet1Local".."Pet3Local" ("NoPet")
//                                       CLoadout::PublishToSymbols, LoadFromSymbols   game/player/loadout.h
//   the army symbols "ArmySlot%dCustom%d" (slot 0..7, custom army 0..5;
//     "NoUnit" empty)                   written by the "varn" command's army
//                                       sub-commands and the wallet update   game/match/varnCommand.cpp, gameApp.cpp
//   loadoutCommand ("loadout")          =                              game/player/loadoutCommand.h
//   CVarnDef (defaults), CVarnDef::Load (name under "data/gameScripts/"),
//     its fields HullMaxStrength .. RadarRange   =                     game/player/varnDef.h, varnDefFields.inc
//   CItemStatBlock::Read (item; CUnlockInfo::GetProperty by lower-case
//     name hashes)                      =                              game/player/itemStats.h
//   statCounterName (0..282; 141 "MMWon"; else none)   =               game/player/playerRecord.h
//   trimTrailingUMarker (text, symbol or none)   =                     game/player/playerMatch.h
//   trimTrailingUnderscore              =                              game/player/playerHudServices.h
//   CValueRamp::Set (channel, {start, target, seconds, fade-out}; fading out
//     is the weight ramp's frozen flag) =                              gfx/tavoAnimation.h
//   CModelInstance::ClearQueuedCommands =                              gfx/tavoModel.h
//   CVarnTitan::AttachEmitters          =  (an emitter flagged kEmitterKeepToGround
//                                       and owned by the craft reads the craft's
//                                       support height through its groundHeight)   game/player/varnTitan.h
//   CParticleEmitter::SetGroundHeightSource   CParticleEmitter::groundHeight (set directly)
//                                                                      gfx/tavoParticleEmitter.h
//   CVarnTitan::Render, DrawQueued      =  (the pan value setMeshPan "u_pan",
//                                       kUniformEyePos, kUniformStealthArgs,
//                                       queueDeferredDraw)             game/player/varnTitan.h, gfx/tavoShaderUniform.h
//   leftMouseHeld                       =                              game/player/playerServices.h
//   CUnit's type record                 CUnit::typeInfo (const CUnitTypeInfo*)   game/units/unit.h
//   unitCategoryByName                  unitCategoryFromName ("Infantry" 0 .. "None" 10,
//                                       ignoring case; else -1)        game/units/unitTypeInfo.h
//   CWorldObject::GetPartModel (n)      =                              world/tavoWorldObject.h
//   CDestroyWatcher::AddNotifier, RemoveNotifier
//                                       CLinkSet::AddNotifier, RemoveNotifier; the whole
//                                       subscription is CDestroyNotifier::Subscribe
//                                       (watcher, callback)            core/tavoLinkSet.h
//   CDestroyNotifier::Unsubscribe (watcher)   =                        core/tavoLinkSet.h
//   CHandlePool::Add (handle field, object; refused when the handle is set)
//                                       =                              core/tavoHandlePool.h
//   AnimChannel::Reset                  =  (the whole channel to its defaults,
//                                       the animation none)            gfx/tavoAnimation.h
//   matrixRotateEulerXZY                =                              core/tavoMath.h
//   stringsDiffer (a, b)                stringDiffersFrom (string, text)   core/tavoString.h
//
// ---------------------------------------------------------------------------
// Networking, the store and the account; the front end
//
// The game-server client and its connection belong to the game's online
// services (game/online/netClient.h); the engine asks them through the
// network interface the game installs (net/tavoNetServices.h); the store,
// the inventory and the account are the online services' stand-ins (game
// side, read by the game's catalogues).
//
//   netIsConnected, netIsSpectating     netServices().IsConnected, IsSpectating   net/tavoNetServices.h
//   netLocalPlayerIndex                 netServices().LocalPlayerIndex    net/tavoNetServices.h
//   netLocalPlayerCount                 netServices().LocalPlayerCount (1; netSetLocalPlayerCount
//                                       while spectating, game side)   net/tavoNetServices.h
//   netCurrentPing                      netServices().PingMs (0 without a connection)   net/tavoNetServices.h
//   isMatchmakingConnecting             netServices().IsMatchmakingConnecting   net/tavoNetServices.h
//   serverTuning: window start, end     kTuningMeterStart, kTuningMeterEnd
//     red, orange, yellow ping          kTuningPingRed, kTuningPingOrange, kTuningPingYellow
//     counter thresholds 1-4            kTuningMeterDrainBelow, kTuningMeterTwice,
//                                       kTuningMeterThrice, kTuningMeterFourTimes
//     counter limit, decay              kTuningMeterLimit, kTuningMeterDrain
//                                       (rows of `serverTuning()`)     net/tavoGameData.h
//     vote-kick switches                not carried by a known row: on (menus/tavoHudReadouts.cpp)
//   backendAsyncWait                    isAsyncWaitActive              core/tavoClock.h
//   getStoreItemPrices, isStoreItemAvailable, isStoreItemNew,
//     isStoreItemTimeLimited, isStoreItemOnSale, isItemUnlockedByName,
//     isItemOwnedOrBuyable, inventoryCount,
//     findDisabledBundle, findActiveBundle (BundleView), lastDropItem
//                                       =                              game/online/wallet.h
//   findOwnedStoreItem                  persistedStatValue             game/online/wallet.h
//   getStoreItemCount                   storeItemCount                 game/online/wallet.h
//   isStoreItemFree                     isFreeCatalogueItemByName      game/online/wallet.h
//   isStoreItemTrial                    hasTrial                       game/online/wallet.h
//   playerElo                           =                              game/online/matching.h
//   localPlayerLevel                    =  (-1 before the data load)  game/frontend/progression.h
//   gameDataRecordFloat, gameDataRecordInt, gameDataRecordScale
//                                       =                              net/tavoGameData.h
//   jsonParseTokens                     =                              net/tavoJson.h
//   clearClassFilter                    =                              game/units/catalogueItem.h
//   contentLookupEx                     =
//                                                                      game/frontend/contentLookup.h
//   statsFirstRow                       =  (setStatsFirstRow)          menus/tavoMenuFocus.h
//   CVarnMenusCommand::Execute, CGamelogCommand::Execute,
//     CSocialCommand::Execute ("varnMenus", "gamelog", "social")
//                                       =                              game/frontend/frontEndCommands.h
//
// ---------------------------------------------------------------------------
// The online services and the front end
//
// What the network client, the backend log-in and connection, the wallet
// and store, rooms and match making, the social panel, the HUD and the
// account screens use of the engine. The game-side services they use (the game object's
// slots, the match, the players, the units, the game's stand-ins) are the
// table game/online/serviceNames.h. Marks: "=" as above; "built" made with
// this section; "not landed" the owner builds it with its first caller.
//
// Engine core and scripting
//   afterLastChar, cutAtLastChar, extractBetween, isIntText, isValidUserName,
//     maskWord, stristrWild, wildcardCompare, wildcardMatch, textToBool,
//     textToFloat, textToInt, stringToFloat, stringToInt, intToGroupedString
//     (the separator is the localisation table's thousandsSeparator,
//     installed with setThousandsSeparatorSource)
//                                       =                              core/tavoString.h
//   copySkipLeadingSpaces (source, destination, size, maximum)   =     core/tavoString.h
//   formatDuration, formatDurationClock =  (negative seconds count as 0)   core/tavoString.h
//   applyMouseLock                      =  (below the application: appApplyMouseLock,
//                                       core/tavoGameApp.h)            app/tavoGameWindow.h
//   CCommand, consoleRegister, consoleRegisterFn, consoleExecute, debugPrintf
//                                       =                              util/tavoConsole.h
//   CConsoleArgs: ArgIs, HasArgs, NumArgsIs, ArgInt, ArgFloat, ArgBool,
//     ArgUInt64, ArgIsInt, GetLine, GetRestFrom, JoinArgs, ValidArg,
//     UnknownArg, TokenizeString, the constructor from a text   =     core/tavoConsoleArgs.h
//   CConsoleArgs::ArgInt64              =  built (signed decimal; saturates at the
//                                       64-bit limits; 0 beyond the count)   core/tavoConsoleArgs.h
//   CConsoleArgs::UnknownArgNoClose     CConsoleArgs::UnknownArg       core/tavoConsoleArgs.h
//   CConsoleArgs::InitFromString        CConsoleArgs::TokenizeStr      core/tavoConsoleArgs.h
//   CEngineApp, ParseCommandLine (14), StartPatchCheck (7), FrameTiming, Run
//                                       =                              core/tavoGameApp.h
//   the "/gfx" flag of the application  SEngineAppOptions (the preset lookup
//                                       findGraphicsQuality)           core/tavoCommandLine.h
//   CGameSettings::Load                 =                              world/tavoSettings.h
//   CKeywordTable (Reserve, Add, Find)  =                              core/tavoKeywordTable.h
//   clipboardGetText                    =  (at most kClipboardReadMax bytes)   util/tavoRegistry.h
//   clockTick, perfTicks, perfSeconds, frameCounter   =                core/tavoClock.h
//   the frame's wall-clock seconds      perfSeconds                    core/tavoClock.h
//   engineClock                         clockFrameTime (one step per drawn frame, reset
//                                       with the clocks by resetClock) core/tavoClock.h
//   gameTime                            clockGameTime                  core/tavoClock.h
//   CMd5, md5File                       =                              core/tavoDigest.h
//   md5Digest, sha1Digest               md5Bytes, sha1Bytes            core/tavoDigest.h
//   colorFromText                       =                              core/tavoColor.h
//   consoleExecText, consoleQueueText   =  (with the lines' origin)    util/tavoExec.h
//   consoleQueue, consoleQueueRaw, consoleFlushPending   =             util/tavoPendingCmd.h
//   consoleLineOpen                     chatLineIsOpen                 menus/tavoChatLine.h
//   CRecord::FindProperty, QuickLookup  =                              recorddb/tavoRecord.h
//   CScriptFile (Open, OpenBuffer, NextLine, NextRawLine, Close)   =   util/tavoScriptFile.h
//   CStringBuilder::Append              =                              core/tavoStringBuilder.h
//   engineRun, main                     =                              app/tavoEngineRun.h
//   exit (command; "restart" relaunches through IInstallation::Relaunch)
//                                       =                              util/tavoExec.cpp
//   fileOpen                            =                              files/tavoFile.h
//   listDirectory                       =                              files/tavoFileHandles.h
//   readPackDirectory, writePackDirectory, readTarHeader, tarPadding   =   files/tavoPack.h
//   fractionOfCount, fractionOfCountStep, sineWave   =                 core/tavoMathHelpers.h
//   matRotationX, matRotationY, matRotationZ, matMultiply, matMultiplyInPlace,
//     matrixRotateEulerDeg, vec3FromText, vec3NormalizeLen, vec3Heading,
//     vec3NotEqual                      =                              core/tavoMath.h
//   gameLoopEventKinds                  getEventKindsSeen (cleared by clearEventKindsSeen)
//                                                                      app/tavoEventQueue.h
//   postGameLoopEvent, postConsoleLineEvent (the console-text kind)   = app/tavoEventQueue.h
//   getAccessLevel, stripChatMarkup     =                              menus/tavoChatLine.h
//   getGameApp                          =                              core/tavoGameApp.h
//   if (command), "if backend auth"     = ; the word of backendAuthState   util/tavoIfCommand.h
//   isMenuLoaded                        =                              util/tavoMapMenuState.h
//   menuCmdScriptExists                 isMenuCmdScript                util/tavoMenuCmd.h
//   runMenuCmdScript                    =                              util/tavoMenuCmd.h
//   nameHash, nameHashNoCase, nameHashNoCaseN, nameHashBytes   =       core/tavoHash.h
//   openUrl, openPurchasePage           =                              util/tavoRegistry.h
//   openWebStorePage                    openStorePage (sandbox, token, length) with
//                                       setStoreSiteAddress (the network settings fill the address)
//                                                                      util/tavoRegistry.h
//   quitNow                             =                              core/tavoQuit.h
//   registryReadValue, registryWriteValue   registryRead, registryWrite util/tavoRegistry.h
//   regSyncSettings, symExpand, symExpandWide, symGet, symGetBuf,
//     symGetBufHash, symGetInt, symGetPtr, symIsTrue, symIsTrueHash, symSet,
//     symSetBool, symSetFloat, symSetIfAbsent, symSetInt, wideToAscii7
//                                       =                              util/tavoSymbol.h
//   sym (command) "set", "setNSet"; menucmd, loadmenu, clearMenu   =   util/tavoSymCommand.cpp,
//                                                                      util/tavoMenuCmd.h, world/tavoMenuCommands.cpp
//   timer (command) "setAsyncWait", "clearAsyncWait"   =               app/tavoAsyncWait.cpp
//
// World, levels and physics
//   CWorldObject::SetShieldTeamColor    =                              world/tavoWorldObject.h
//   findWorldObject                     =                              world/tavoPhysObj.h
//   getSessionFlags                     =                              world/tavoSession.h
//   levelCameraYaw, the inverse rotation   levelCameraYaw, levelCameraRotation
//                                                                      world/tavoLevelRecords.h
//   localRandomRange (min, max)         localRandomRange (base, span: base + span * [0, 1])
//                                                                      world/tavoSession.h
//   reportMatchInProgress, reportMatchPlayed   sendMapProgressStats, sendMapResultStats
//                                                                      world/tavoSession.h
//   WorldObject::GetPosition            CPhysObj::Position()           world/tavoPhysObj.h
//
// Rendering, audio and input
//   addQuad, flushQuads                 =                              gfx/tavoImmediateDraw.h
//   addRotatedQuad                      addQuadTransformed             gfx/tavoImmediateDraw.h
//   applyVolumes                        updateSoundVolumes             sound/tavoSoundFront.h
//   CAnimScript::Update, getAnimation, destroyAnimScript, parsePlayMode   =   gfx/tavoAnimation.h
//   CFont::MeasureText, MeasureTextW, getFont, reloadFonts   =         gfx/tavoFont.h
//   CMaterial::Bind, Clone, getMaterial =                              gfx/tavoMaterial.h
//   menuDefaultMaterials                the menu materials of the material module
//                                       ("menu2D" .. "menu2DGreyed")   gfx/tavoMaterial.h
//   CModel::DrawInstance, getModel, CModelInstance (PlayAnimByName,
//     GetControlledNode, SetNodeTransform, AttachModelCmd), findModelNode
//                                       =                              gfx/tavoModel.h
//   createParticleEmitterByName         =                              gfx/tavoParticleEmitter.h
//   current2DPass                       not kept: the overlay pass draws in the one 2-D pass
//                                       after the menus (game/frontend/hudOverlays.h)
//   drawText2D, drawText2DW             printText2D, printText2DW      gfx/tavoText2D.h
//   fogImageResolution                  getOverlayGridSize             gfx/tavoGraphics.h
//   getCurrentBinding, setCurrentBinding   =                           input/tavoKeyBindings.h
//   getPadThumbRY                       =                              input/tavoPads.h
//   getPlayerBindingBits, isKeyDown     =                              input/tavoKeyStates.h
//   getTexture                          =                              gfx/tavoTexture.h
//   getView, screenSize                 getView, getScreenSize         gfx/tavoView.h
//   gfx (command), its screen-size change   =                          gfx/tavoGfxCommand.cpp
//   inputBindingsReadJson, inputBindingsWriteJson   loadBindingsJson, writeBindingsJson
//                                                                      input/tavoInputActions.h
//   inputControlMode, the pointer masks inputUsingMouseKeyboard (input/tavoPads.h);
//                                       mouseButtonMask                input/tavoInputState.h
//   keyCodeFromName                     keyCodeByName                  input/tavoKeyNames.h
//   padButtonFromName                   =                              core/tavoPadButtons.h
//   playNamedSoundAt                    =  (the game's)                game/player/playerHudServices.h
//   spawnProp                           =                              gfx/tavoProps.h
//   textShadowOffset                    getHudTextScale                gfx/tavoGraphics.h
//   view2DSize, the reference height    gameUi().canvasWidth, canvasHeight; menuReferenceHeight
//                                                                      menus/tavoGameUi.h, tavoMenuItem.h
//
// Menus and UI framework
//   appendNarrowToWide                  CWideTextBuffer::Append (one wide character a byte)
//                                                                      menus/tavoWideTextBuffer.h
//   chatMute, chatUnmute                muteChatName, unmuteChatName   menus/tavoChatWindow.h
//   clearActiveToolTip, CMenuItem::Activate, menuTabCycle
//                                       clearActiveToolTip, activateMenuItem, tabCycle
//                                                                      menus/tavoGameUi.h
//   clearFocusId, setFocusId            resetFocusId, setFocusId       menus/tavoMenuServices.h
//   CMenuAutoSizer::Pick                autoSizerPick                  menus/tavoMenuAutoSizer.h
//   CMenuItem::BindMaterial, FilterChar, IsHidden, SetEnabledRecursive,
//     SetMouseRect, menuArcTest         bindItemMaterial, acceptEditChar, isItemHidden,
//                                       setDisabled, setMouseRect / resetMouseRectTree,
//                                       arcContains                    menus/tavoMenuTree.h
//   CMenuItem::IsShownFocused           CMenuItem::DisplaysAsFocused   menus/tavoMenuItem.h
//   CMenuItem::Press, the tool-tip request frame   the menus' mouse pass (isItemPressed,
//                                       runToolTipActivate)            menus/tavoMenuTree.h
//   findMenuItemByName, findMenuItemByFocusId, getFocusedMenuItem   =  menus/tavoMenuTree.h
//   floatSymGet, floatSymSet            =                              menus/tavoFloatSymbols.h
//   gamemsg (command) "log", "clearGameLog"   =                        menus/tavoChatCommands.cpp
//   gameui (command) "refreshFilterName"   =                           menus/tavoGameUiCommand.cpp
//   hudPaneUpdate (news pane, text pages)   the HUD readouts           menus/tavoHudReadouts.h
//   loadMenu, unloadMenu, menuList, menuRefreshFilterName   =          menus/tavoMenuList.h
//   loadMenuObjectRecords               =                              menus/tavoMenuRecords.h
//   menuCursorUpdate, menuDragInProgress   the menus' mouse state and drag item
//                                       (menuMouse, gameUi().dragItem) menus/tavoMenuMouse.h, tavoGameUi.h
//   menuDragItem                        =                              menus/tavoMenuItem.h
//   menuIgnoreInputTime                 uiIgnoreInputTime, raiseUiIgnoreInputTime
//                                                                      menus/tavoMenusPending.h
//   menuInputMode                       inputUsingMouseKeyboard, setInputMode   input/tavoPads.h
//   menuMeshObject                      the fog of war lays the item's own material out as its
//                                       grid (game/frontend/minimap.h; drawColourGrid)
//   menuRectRecord                      not kept: no menu asks for the map rectangle
//   menuOverlays2D                      drawFloatingNotices (the one 2-D overlay of the menus)
//                                                                      menus/tavoFloatingNotices.h
//   menuReferenceHeight, RenderCB       =                              menus/tavoMenuItem.h
//   MenuTextBlock                       =                              menus/tavoMenuRenderCallbacks.h
//   richTextCacheFind, richTextClearCache   not landed: the rich-text layout cache;
//                                       invalidateTextCaches clears what exists
//                                                                      menus/tavoLocalizedText.h
//   statsPaneFirstLine                  statsFirstRow, setStatsFirstRow   menus/tavoMenuFocus.h
//
// Stand-ins of the network layer and the menus, with what replaces each
// (the owner replaces it, it does not wrap it):
//   net/tavoNetServices.h: the engine's questions of the network client
//     (netUpdate, netPumpOverBudget, netFramesUnacknowledged,
//     netFramesBehindServer, netInit, netLeaveGame, ...), answered by
//     game/online/netClient.h; the game-server protocol in
//     game/online/netProtocol.cpp (built); isMatchmakingConnecting
//     landed (game/online/matching.h); serverLocationForHost landed:
//     game/online/serverLocations.h
//   net/tavoNetChat.h: the offline client's chat records (landed: the
//     game's "net" command, game/online/netCommand.h, answers
//     INetServices::SendChat; the backend connection QueueBackendChat)
//   "backend": landed, game/online/backendCommand.h (the engine's stand-in
//     and INetServices::BackendPost went with it)
//   backendAuthState, backendAccountDataReady landed:
//     INetServices::BackendAuthState, BackendAccountDataReady
//     (net/tavoNetServices.h); the game's backend connection answers them
//
// The game's answers the network code needs (reached without a game
// header):
//   the spectator's lockstep wait       CGameAppBase::SpectatorPlaybackReady (built;
//                                       after the numbered slots)      core/tavoGameApp.h
//   "net lchatSym"                      CGameAppBase::SendLobbyChat (built)   core/tavoGameApp.h
//   "net disconnect"                    ILobbyState::ApplyPendingTeamColor,
//                                       NotifySpectatorDisconnect (built)   core/tavoLobbyState.h
//
// ---------------------------------------------------------------------------
// Stand-ins of the presentation layers
//
// Graphics (gfx/tavoGfxServices.h unless named; its null renderer, the view
// record and the per-frame effect calls stand in for the graphics layer):
//   startRenderer                       resetGraphics (gfx/tavoGraphics.h; built)
//   CNullRendererLog, nullRendererLog   the render layer's frame log (platform/tavoRenderer.h);
//                                       built: what remains is CGfxStandInLog, gfxStandInLog,
//                                       the record of the per-frame stand-ins below
//   setViewDefaults                     setViewParameters (gfx/tavoView.h; built)
//   setRenderResolutionScale, renderResolutionScale   setRenderScale, getRenderScale (built)
//   the "/gfx" preset lookup (kDetailPresetNames, core/tavoCommandLine.cpp)   findGraphicsQuality (built)
//   the screen's aspect (setScreenSize's ratio)   getAspectRatio (gfx/tavoView.h; built)
//   gameWindowGraphicsFlags, gameWindowToggleFullscreen (app/tavoGameWindow.h)
//                                       getResetFlags, toggleFullscreen (built)
//   gfxDetailLevel, setGfxDetailLevel (gfx/tavoMapDetails.h)   getGraphicsQuality (built)
//   viewSphereInFrustum (gfx/tavoMapDetails.h)   the current view's CFrustum::TestSphere (built)
//   pickRay (game/match/gameApp.cpp)    screenToWorldRay (gfx/tavoView.h; built)
//   CViewInfo (position, forward, up)   the per-frame view record of getView (eye, look
//                                       point, camera, aim and ground bases, frustum, fov;
//                                       gfx/tavoView.h; built)
//   the free camera's switch and pose (isFreeCam, setFreeCam, freeCameraPosition,
//     freeCameraDirection, updateFreeCamera, "freecamera")
//                                       = (gfx/tavoFreeCamera.h; built: keys through
//                                       freeCameraKey, sticks through freeCameraSticks,
//                                       mouse motion through freeCameraMouseMotion)
//   preloadCoreMaterials                runPreloadList (gfx/tavoCoreMaterial.h; built)
//   loadMaterial                        loadMaterialFile (gfx/tavoMaterial.h; built)
//   loadParticleRecords                 loadParticleDefinitions
//   particlesUpdate                     updateParticleEmitters
//   particlesPausedPass                 drawPausedParticleEmitters
//   the tick's model animation          updateModelInstances   = (gfx/tavoModel.h)
//   the tick's props                    updateProps            = (gfx/tavoProps.h)
//   decalsUpdate                        updateDecals (gfx/tavoDecals.h; built)
//   worldTextUpdate                     updateFloatingTexts (gfx/tavoFloatingText.h)
//   worldTextReset                      clearFloatingTexts (gfx/tavoFloatingText.h)
//   cameraEffectsUpdate                 updateCameraShake (gfx/tavoCameraShake.h; built)
//   postFilterUpdate                    updatePostEffects
//   shaderUniformHandle, setShaderUniform (gfx/tavoShaderUniform.h)
//                                       the uniforms of the shader module (gfx/tavoShaders.h;
//                                       built: setShaderUniform by ShaderUniform); the shield
//                                       pulse, which no shader uniform carries, is
//                                       setShieldPulse (gfx/tavoShaderUniform.h)
//
// Sound (sound/tavoSoundFront.h; built: the null sound back end and its
// voices gave way to the sound front end):
//   startSound                          soundStart (built)
//   registerSilentSoundCommands         soundStartDisabled (built)
//   loadAudioWrappers                   loadSoundDefs (sound/tavoSoundDefs.h; built)
//   setListener                         setSoundListener (built)
//   setSoundPosition                    setSoundLoopPosition (built)
//   stopSound (voice, fade seconds)     fadeOutSoundLoop (built)
//   getSoundVolume                      getSoundLoopVolume (built)
//   stopSoundLoop, setSoundLoopVolume, setSoundLoopPitch (built)
//
// Input (input/tavoInputServices.h, tavoInputState.h, tavoKeyStates.h):
//   keyEvent, charEvent                 onKeyEvent, onCharEvent
//   inputDeviceUpdate                   inputFrameUpdate
//   lightingStart, lightingFrameUpdate, lightingRelease, lightColourFromName
//                                       = (built; input/tavoLighting.h over
//                                       platform/tavoLightingDevice.h)
//   inputUsingMouseKeyboard, setInputUsingMouseKeyboard
//                                       the input mode of the pad layer (setInputMode;
//                                       input/tavoPads.h)
//   isBindingEnabled, setBindingEnabled the key bindings' list of disabled names (tavoKeyBindings.h)
//   padButtonPressed (button, pad 0..31 of four-pad words)   the pad layer's 32 slots (input/tavoPads.h)
//   getCurrentBinding, setCurrentBinding, clearKeyStates, padButtonFromName,
//     updatePads, loadPadLibrary, loadKeyBindings   =
//
// Menus (menus/tavoMenuServices.h, tavoMenuFocus.h):
//   menusUpdate                         updateMenus                    menus/tavoMenuList.h
//   chatLogUpdate                       drainDelayedChatLines, then updateFloatingNotices
//                                       (built: menus/tavoChatWindow.h, tavoFloatingNotices.h)
//   CMenuItem                           =  (built)                  menus/tavoMenuItem.h
//   CMenuItem::HandleKey, HandleChar    CMenuItem::OnKey, OnChar    menus/tavoMenuItem.h
//   CMenuItem::CollectNamed             CMenuItem::CollectByName    menus/tavoMenuItem.h
//   getFocusedMenuItem, isFocusedItemEditable, the searches, setters, hit
//     tests and focus passes over the loaded menus
//                                       =  (the roots: menuRoots)   menus/tavoMenuTree.h
//   getFocusId, setFocusId, resetFocusId   =                        menus/tavoMenuServices.h
//   addFloatingNotice (kind)            addNotice (kind, text), addNoticeW; removeNoticesOfKind,
//                                       floatingNoticeCount (built: menus/tavoFloatingNotices.h)
//   chatMute, chatUnmute                muteChatName, unmuteChatName (menus/tavoChatWindow.h)
//   gameLogPrint                        gameMessage (kMsgGameLog, ...) (menus/tavoChatWindow.h)
//   the canvas height (canvasDY)        canvasHeight (menus/tavoMenusPending.h, from the
//                                       UI input state)
//   setMousePosition, mouseButtonChange, mouseFrameChangeMask, mouseMoveChangeMask,
//     clearMouseButtonMask, clearMouseMoveButtonMask
//                                       setMenuMouseX, setMenuMouseY, setMenuMouseButton,
//                                       menuMouse (the state), clearMenuMouseEdges,
//                                       clearMenuMouseChangesSeen (built: menus/tavoMenuMouse.h)
//   chatRoutingUpdate                   =  (the network layer's)
//
// Names the players' and units' code first knew (already renamed; see
// game/match/serviceNames.h):
//   CParticleEmitter::SetEmissionOff    CParticleEmitter::SetEnabled   gfx/tavoParticleEmitter.h
//   setParticleEmittersOff              enableParticleEmitters         gfx/tavoParticleEmitter.h
//   attachEmittersToNode                attachParticleEmittersToNode   gfx/tavoParticleSpawn.h
//   removeParticleEffectsByName         detachParticleEmittersMatching gfx/tavoParticleSpawn.h
//   removePropsByKey                    removePropsById                gfx/tavoProps.h
//   propPositionByKey                   findPropPosition               gfx/tavoProps.h
//   playSoundLoop                       playSoundLoop2D                sound/tavoSoundFront.h
//   setSoundLoopFrequency               setSoundLoopPitch              sound/tavoSoundFront.h
//   bindingIndexByHash                  actionIndexByHash              input/tavoInputActions.h
//   addFloatingNumber (kind, value, position)
//                                       addFloatingNumber (font, channel, position, value)
//                                       gfx/tavoFloatingText.h; damage numbers pass font 11,
//                                       channel 1
//   stopParticleEmitters (dying at once) finishParticleEmitters; stopParticleEmitters
//                                       lets each emitter finish   gfx/tavoParticleEmitter.h
//
// Names the online and front-end code uses (no caller yet; the module that
// builds each uses the owner's name):
//   addRotatedQuad                      addQuadTransformed
//   drawText2D, drawText2DW             printText2D, printText2DW (the front queue, gfx/tavoText2D.h)
//   applyVolumes                        updateSoundVolumes (sound/tavoSoundFront.h; built)
//   inputBindingsReadJson, inputBindingsWriteJson   loadBindingsJson, writeBindingsJson
//   textShadowOffset                    the HUD text scale of the graphics module
//   fogImageResolution                  getOverlayGridSize
//
//
// ---------------------------------------------------------------------------
