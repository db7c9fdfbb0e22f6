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
// the game object's slots (core/loop/tavoEngineApp.h) or through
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
//   consoleTypeChar                     =                              core/tavoChatLine.h
//   submitChat (key code)               chatLineKey                    core/tavoChatLine.h
//   getConsoleInputLine                 chatLineIsOpen (the open flag) and
//                                       chatLineDisplayText (the line, "%" doubled)
//                                                                      core/tavoChatLine.h
//   runMenuCmdScriptByHash              runMenuCmdScriptHash           util/tavoMenuCmd.h
//   the "loadmenu" and "clearmenu" commands   =                        world/tavoMenuCommands.cpp
//   loadMenu, setFocusId, unloadAllMenus, fadeOutMenu, unloadMenu   =  menus/tavoMenuServices.h
//   focusMenuItemByName                 setFocusByName                 menus/tavoMenuServices.h
//
// Symbols
//   symSet, symSetInt, symSetFloat, symSetHash, symGet, symGetBuf,
//     symGetBufHash, symGetPtr, symGetInt, symIsTrue, symIsTrueHash,
//     symExpand, symExpandWide, regSyncSettings   =                   util/tavoSymbol.h
//   textToBool                          =                              core/tavoString.h
//   getAccessLevel                      =                              core/tavoChatLine.h
//
// Tokenised lines
//   CConsoleArgs: ArgIs, HasArgs, NumArgsIs, ArgInt, ArgFloat, ArgBool,
//     ArgIsNumber, GetArgString, EndsWithOpenBrace, EndsWithCloseBrace,
//     GetRestFrom, JoinArgs, TokenizeString, ValidArg, UnknownArg   = util/tavoConsoleArgs.h
//   CConsoleArgs::ArgIsInt (index)      CConsoleArgs::ArgIsInt (index, 0)   util/tavoConsoleArgs.h
//   CConsoleArgs::InitFromString        CConsoleArgs::TokenizeStr, or the
//                                       constructor from a text        util/tavoConsoleArgs.h
//   CConsoleArgs::UnknownArgNoClose     CConsoleArgs::UnknownArg       util/tavoConsoleArgs.h
//   the tokenizer options               splitOnComma, splitOnSlash, splitOnEquals,
//                                       hashComments (fields)          util/tavoConsoleArgs.h
//   parserError                         =                              util/tavoConsoleArgs.h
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
//   stringFromInt                       =                              core/tavoRegistry.h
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
//                                       time of day at start-up, localRandSeed)
//                                                                      core/tavoLocalRandom.h
//   vec3JitterLocal                     =  (draws localRand)           core/tavoMath.h
//
// Clocks and counters
//   clockTick, perfTicks, perfFrequency =                              core/tavoClock.h
//   the tick counter                    stepCounter                    core/tavoClock.h
//   gameClock                           clockGameTime                  core/tavoClock.h
//   renderFrameCounter                  frameCounter                   core/tavoClock.h
//   the engine clock in seconds         perfSeconds                    core/tavoClock.h
//   getGameApp                          =                              core/loop/tavoEngineApp.h
//   the pause counter, the time scale   CEngineApp::pauseLevel, speed  core/loop/tavoEngineApp.h
//   the sound, lighting and chat switches   SEngineAppOptions::soundEnabled,
//                                       lightingEnabled, chatEnabled   core/tavoCommandLine.h
//   Gfx_FOV, Gfx_NearPlane, Gfx_FarPlane   CEngineSettings::gfxFOV, gfxNearPlane,
//                                       gfxFarPlane                    core/tavoSettings.h
//
// Window and input events
//   gameWindowProc, applyMouseLock      =                              core/loop/tavoGameWindow.h
//   drainGameLoopEvents                 =                              core/loop/tavoEventQueue.h
//   clearKeyStates                      =                              input/tavoKeyStates.h
//   addInputModeActivity                =                              input/tavoInputServices.h
//   onKeyEvent, onCharEvent             keyEvent, charEvent (stand-ins) input/tavoInputServices.h
//   leftMouseHeld                       bit 0 of mouseButtonMask and of
//                                       previousMouseButtonMask        input/tavoInputState.h
//       (the game's leftMouseHeld, game/player/playerServices.h, reads the same)
//
// Reports and the browser
//   fatalError                          =  (help page by number)       core/tavoFatal.h
//   reportToHelpPage                    openHelpPage                   core/tavoFatal.h
//   openUrl                             =                              core/tavoRegistry.h
//   quitNow                             =                              util/tavoExec.h
//   lightingRelease                     releaseLighting (stand-in)     input/tavoInputServices.h
//
// ---------------------------------------------------------------------------
// World, levels and physics
//
//
// ---------------------------------------------------------------------------
// The game object, the match and the replay stream
//
// The game object is `getGameApp()` (a `CGameAppBase*`, null before the game
// registers); its queries are slots of core/loop/tavoEngineApp.h, named as
// the game interface names them (the number is the slot).
//
//   getGameApp                          =                              core/loop/tavoEngineApp.h
//   CGameApp::InMatch                   IsInMatch (82)                 core/loop/tavoEngineApp.h
//   CGameApp::InMatchPlay               IsMatchRunning (83)            core/loop/tavoEngineApp.h
//   CGameApp::ShowsChatNotices          ChatShowsInGame (96)           core/loop/tavoEngineApp.h
//       (a match is being played and neither the session-master nor the
//       lobby-match menu is up)
//   CGameApp::ShowsSpectatorChat        ShowSpectatorChat (100)        core/loop/tavoEngineApp.h
//       ("varn toggleSpecChat" flips or sets it)
//   CGameApp::ToolTipsAllowed           ShowGameToolTips (84)          core/loop/tavoEngineApp.h
//       (true outside a match, else the game's tool-tip setting)
//   CGameApp::CheckGameValidation       = (70)                         core/loop/tavoEngineApp.h
//   CGameApp::PlayerStateCheck, CGameApp::CheckPlayerState
//                                       HudConditionHolds (93) with the value of an
//                                       `EPlayerCheck`                 menus/tavoPlayerCheck.h
//       (the "VarnPlayerCheck" value map: names, numbers and tests in one
//       table; "ToolTipVisible" reads `activeToolTipText`,
//       "ModeActiveRegion" `mouseOverClickable`, menus/tavoMenuFocus.h)
//   CGameApp::OpenNamedLink (CRichTextLink)   = (101)                  core/loop/tavoEngineApp.h,
//                                                                      menus/tavoRichTextLink.h
//   CGameApp::DecorateChatLine          DecorateChatText (102)         core/loop/tavoEngineApp.h
//   CGameApp::IsChatIgnored             IsIgnoredSender (104)          core/loop/tavoEngineApp.h
//   CGameApp::IsChannelChatIgnored      IsChatFromIgnored (105)        core/loop/tavoEngineApp.h
//   CGameApp::IsAllyAway                IsIdleTeammate (57)            core/loop/tavoEngineApp.h
//   CGameApp::IsPlayerSlow              IsPlayerLagging (58)           core/loop/tavoEngineApp.h
//   CGameApp::StatLabel, StatSymbol     GetStatKey (40), GetStatSymbol (41)
//                                       ("" for a row outside the table)   core/loop/tavoEngineApp.h
//   CGameApp::GetPlayerCraftPosition    = (61)                         core/loop/tavoEngineApp.h
//   CGameApp::UpdateCamera (camera record)
//                                       UpdateGameCamera (67) with a `CGameCameraPose`
//                                                                      core/loop/tavoEngineApp.h
//   CGameApp::ShadowFollowsDistance     = (32; true while a match runs, over or not)
//                                                                      core/loop/tavoEngineApp.h
//   CGameApp::BeginRender, EndRender    BeginSceneDraw (36), EndSceneDraw (37)
//                                                                      core/loop/tavoEngineApp.h
//   CPlayerBaseCommand::Execute         = (name hash kPlayerBaseCommandHash)
//                                                                      game/match/playerBaseCommand.h
//   the match time                      matchTime                      world/tavoSession.h
//   the paused state                    CEngineApp::PauseLevel() > 0   core/loop/tavoEngineApp.h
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
//
// ---------------------------------------------------------------------------
// Networking, the store and the account; the front end
//
// The game-server client and its connection are the network layer's
// stand-ins (net/), offline until the client is built; the store, the
// inventory and the account are the online services' stand-ins (game side,
// read by the game's catalogues).
//
//   netIsConnected, netIsSpectating     =                              net/tavoNetConnection.h
//   netLocalPlayerIndex                 =                              net/tavoNetClient.h
//   netLocalPlayerCount                 =  (1; netSetLocalPlayerCount while spectating)
//                                                                      net/tavoNetClient.h
//   netCurrentPing                      netPingMs (0 without a connection)   net/tavoNetConnection.h
//   isMatchmakingConnecting             =                              net/tavoNetConnection.h
//   serverTuning: window start, end     badConnectionStart, badConnectionEnd
//     red, orange, yellow ping          pingRed, pingOrange, pingYellow
//     counter thresholds 1-4            counterThreshold1 .. counterThreshold4
//     counter limit, decay              counterLimit, counterDecay
//     vote-kick switches                voteKickMatchmade, voteKickOther
//                                       (`serverTuning()` fields)      net/tavoNetPump.h
//   backendAsyncWait                    isAsyncWaitActive              core/tavoClock.h
//   getStoreItemPrices, isStoreItemAvailable, isStoreItemNew,
//     isStoreItemTimeLimited, isStoreItemOnSale, isItemUnlockedByName,
//     isItemOwnedOrBuyable, inventoryCount, findOwnedStoreItem,
//     findDisabledBundle, findActiveBundle (BundleView), lastDropItem
//                                       =                              game/online/wallet.h
//   getStoreItemCount                   storeItemCount                 game/online/wallet.h
//   isStoreItemFree                     isFreeCatalogueItemByName      game/online/wallet.h
//   isStoreItemTrial                    hasTrial                       game/online/wallet.h
//   playerElo                           =                              game/online/accountServices.h
//   localPlayerLevel                    =  (-1 until the account data) game/online/accountServices.h
//   gameDataRecordFloat, gameDataRecordInt, gameDataRecordScale
//                                       =                              net/tavoGameData.h
//   jsonParseTokens                     =                              net/tavoJson.h
//   clearClassFilter                    =                              game/units/catalogueItem.h
//   contentLookupEx                     =  (stand-in: a name resolves to itself)
//                                                                      game/frontend/contentLookup.h
//   statsFirstRow                       =  (setStatsFirstRow)          menus/tavoMenuFocus.h
//   CVarnMenusCommand::Execute, CGamelogCommand::Execute,
//     CSocialCommand::Execute ("varnMenus", "gamelog", "social")
//                                       =                              game/frontend/frontEndCommands.h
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
//   setViewDefaults                     setViewParameters
//   setRenderResolutionScale, renderResolutionScale   setRenderScale, getRenderScale (built)
//   the "/gfx" preset lookup (kDetailPresetNames, core/tavoCommandLine.cpp)   findGraphicsQuality (built)
//   the screen's aspect (setScreenSize's ratio)   getAspectRatio
//   gameWindowGraphicsFlags, gameWindowToggleFullscreen (core/loop/tavoGameWindow.h)
//                                       getResetFlags, toggleFullscreen (built)
//   gfxDetailLevel, setGfxDetailLevel (gfx/tavoMapDetails.h)   getGraphicsQuality
//   viewSphereInFrustum (gfx/tavoMapDetails.h)   the current view's CFrustum::TestSphere
//   pickRay (game/match/gameApp.cpp)    screenToWorldRay
//   CViewInfo (position, forward, up)   the per-frame view record of getView (eye, look
//                                       point, camera, aim and ground bases, frustum, fov)
//   preloadCoreMaterials                runPreloadList (gfx/tavoCoreMaterial.h)
//   loadMaterial                        loadMaterialFile (gfx/tavoMaterial.h)
//   loadParticleRecords                 loadParticleDefinitions
//   particlesUpdate                     updateParticleEmitters
//   particlesPausedPass                 drawPausedParticleEmitters
//   the tick's model animation          updateModelInstances   = (gfx/tavoModel.h)
//   the tick's props                    updateProps            = (gfx/tavoProps.h)
//   decalsUpdate                        updateDecals
//   worldTextUpdate                     updateFloatingTexts (gfx/tavoFloatingText.h)
//   worldTextReset                      clearFloatingTexts (gfx/tavoFloatingText.h)
//   cameraEffectsUpdate                 updateCameraShake
//   postFilterUpdate                    updatePostEffects
//   shaderUniformHandle, setShaderUniform (gfx/tavoShaderUniform.h)
//                                       the uniforms of the shader module (gfx/tavoShaders.h;
//                                       built: setShaderUniform by ShaderUniform); the shield
//                                       pulse, which no shader uniform carries, is
//                                       setShieldPulse (gfx/tavoShaderUniform.h)
//
// Sound (sound/tavoSoundServices.h, sound/tavoSoundVoice.h: the null sound
// back end and its voices):
//   startSound                          soundStart
//   registerSilentSoundCommands         soundStartDisabled
//   loadAudioWrappers                   loadSoundDefs
//   setListener                         setSoundListener
//   setSoundPosition                    setSoundLoopPosition
//   stopSound (voice, fade seconds)     fadeOutSoundLoop
//   getSoundVolume                      getSoundLoopVolume
//   stopSoundLoop, setSoundLoopVolume, setSoundLoopPitch   =
//
// Input (input/tavoInputServices.h, tavoInputState.h, tavoKeyStates.h):
//   keyEvent, charEvent                 onKeyEvent, onCharEvent
//   inputDeviceUpdate                   inputFrameUpdate
//   startLighting, lightingFrame, releaseLighting
//                                       lightingStart, lightingFrameUpdate, lightingRelease
//   inputUsingMouseKeyboard, setInputUsingMouseKeyboard
//                                       the input mode of the pad layer (setInputMode)
//   isBindingEnabled, setBindingEnabled the key bindings' list of disabled names
//   padButtonPressed (button, pad 0..31 of four-pad words)   the pad layer's 32 slots
//   getCurrentBinding, setCurrentBinding, clearKeyStates, padButtonFromName,
//     updatePads, loadPadLibrary, loadKeyBindings   =
//
// Menus (menus/tavoMenuServices.h, tavoMenuFocus.h):
//   menusUpdate                         updateMenus
//   chatLogUpdate                       drainDelayedChatLines, then updateFloatingNotices
//   CMenuItem (the focus module's stand-in class)   the menu item class of the item tree
//   addFloatingNotice (kind)            the floating notices' addFloatingNotice
//   setMousePosition, mouseButtonChange, mouseFrameChangeMask, mouseMoveChangeMask,
//     clearMouseButtonMask, clearMouseMoveButtonMask
//                                       setMenuMouseX, setMenuMouseY, setMenuMouseButton,
//                                       clearMenuMouseEdges
//   chatRoutingUpdate                   =  (the network layer's)
//
// Names the players' and units' code first knew (already renamed; see
// game/match/serviceNames.h):
//   CParticleEmitter::SetEmissionOff    CParticleEmitter::SetEnabled   gfx/tavoParticleEmitter.h
//   setParticleEmittersOff              enableParticleEmitters         gfx/tavoParticleEmitter.h
//   attachEmittersToNode                attachParticleEmittersToNode   (renamed by the particle module)
//   removeParticleEffectsByName         detachParticleEmittersMatching (renamed by the particle module)
//   removePropsByKey                    removePropsById                gfx/tavoProps.h
//   propPositionByKey                   findPropPosition               gfx/tavoProps.h
//   playSoundLoop                       playSoundLoop2D                sound/tavoSoundPlay.h
//   setSoundLoopFrequency               setSoundLoopPitch              sound/tavoSoundVoice.h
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
//   applyVolumes                        updateSoundVolumes
//   inputBindingsReadJson, inputBindingsWriteJson   loadBindingsJson, writeBindingsJson
//   textShadowOffset                    the HUD text scale of the graphics module
//   fogImageResolution                  getOverlayGridSize
//
//
// ---------------------------------------------------------------------------
