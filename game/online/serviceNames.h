#pragma once
// The services that the online services and the front end (the backend
// log-in, the wallet and store, rooms, match making, the social panel, the
// HUD and the account screens) use of the match, the players and the units,
// and the game's stand-ins that they replaced, with the names under
// which code calls them.
//
// The rule is the one of the other two tables (TavoEngine/core/
// tavoServiceNames.h, game/match/serviceNames.h): an operation has one
// name, the one its owning module gives it, and every caller uses that
// name (no forwarding aliases, no second copies of a value). Names the
// engine owns (console, symbols, strings, clocks, files, graphics, input,
// menus, the network layer) are rows of the engine table's section "The
// online services and the front end". Each line here is
//
//   name a caller may look for        what to call        where it lives
//                                                          [engine route]
//
// Lines marked "=" name the service exactly as the caller knows it. Paths
// are relative to the source root. The engine never includes a game header;
// the bracket says how engine code reaches a game service:
//   [slot N]      a slot of the game object (core/tavoGameApp.h,
//                 `getGameApp()`), N its number; "after" = declared after
//                 the numbered slots
//   [command]     a console command the game registers (a console line)
//   [ILobbyState] the lobby state the game installs (core/tavoLobbyState.h);
//                 likewise [IStartupServices] (app/tavoStartupServices.h),
//                 [IInstallation] (core/tavoInstallation.h) and
//                 [IAccountHandover] (core/tavoAccountHandover.h)
//   [game]        game callers only
//
// The last sections list the stand-ins that earlier code put in place of
// the online services and the front end, each with the name its owner
// gives it. The owner replaces each (it does not wrap it) and renames its
// callers; the row then reads "landed" (or "built") and names where the
// owner lives. A row (a table line, indented under its heading) whose owner
// has not replaced it yet carries the word "stand-in" without either of
// those: tests/game/online/serviceNamesTest.cpp reads the three tables and
// fails naming every such row. None is left, and nothing here records a
// call in place of doing it or reports success that did not happen.
//
// ---------------------------------------------------------------------------
// The game object (game/match/gameApp.h; its slots are declared in
// TavoEngine/core/tavoGameApp.h)
//
//   CGameApp                            =  (one instance, theGameApp())  game/match/gameApp.h   [getGameApp]
//   CGameApp::CheckPlayerState (check)  HudConditionHolds (kind) with an `EPlayerCheck`
//                                                                      menus/tavoPlayerCheck.h   [slot 93]
//   CGameApp::ClearPricesReceived, OnPricesReceived
//                                       =  (the wallet's price refresh runs them: walletCommand.h)
//                                                                      game/match/gameApp.h   [slots 108, 107]
//   CGameApp::CollectionScrollUpdate    =                              game/match/gameApp.h   [slot 106]
//   CGameApp::DrawFunction (name, x, y, args)
//                                       DrawMinimap (name, x, y, block): the menus hand it the
//                                       `RenderCB` names their callbacks do not know; it calls
//                                       hudDrawGameItem (game/frontend/minimap.h)
//                                                                      game/match/gameApp.h   [slot 31]
//   CGameApp::FireTrigger               =                              game/match/gameApp.h   [slot 90]
//   CGameApp::GetPlayerCraftPosition    =                              game/match/gameApp.h   [slot 61]
//   CGameApp::GetSyncChecksum           ComputeSyncChecksum            game/match/gameApp.h   [slot 47]
//   CGameApp::LoadData                  =  (collectionInitSyms, socialRefreshLists,
//                                       the "messages" request are its steps)   game/match/gameApp.h   [slot 8]
//   CGameApp::LoadMap                   the map loader (loadMapFile) behind
//                                       LoadMapWithOptions / UpdatePendingMapLoad; the
//                                       load resets the lockstep with netResetLockstep
//                                                                      game/match/mapLoad.h   [slots 17, 16]
//   CGameApp::OpenNamedLink             =  (openChatReference; the party and game links
//                                       post with backendPartyLink, backendGameLink of
//                                       game/online/backendEndpoints.h)   game/match/chatServices.h   [slot 101]
//   CGameApp::QueryPosition             ResolveHudAnchor               game/match/gameApp.h   [slot 63]
//   CGameApp::SendLobbyChat             =  built: the mask-word check (chatHasMaskWord,
//                                       kProfanityLine), then backendQueueChat on "mm"
//                                                                      game/match/chatServices.h   [slot after]
//   CGameApp::SetDefaultLoadout         OnWalletUpdated (the equipped item and the eight
//                                       army slots against what is owned, the store
//                                       tiles, "Customize", "collection scrollUpdate
//                                       paged"); the wallet's "unlockItemsDone" runs it
//                                                                      game/match/gameApp.h   [slot 103]
//   CGameApp::SpectatorPlaybackReady    =  built: a match is being played and not over
//                                                                      game/match/gameApp.h   [slot after]
//   CGameApp::UpdateRoomRestrictions    CheckRoomRestrictions          game/match/gameApp.h   [slot 111]
//   CGameApp::ValidateCondition         CheckGameValidation            game/match/gameValidation.h   [slot 70]
//   the game-data notification          OnGameDataUpdated              game/match/gameApp.h   [slot 97]
//   the FAQ and patch-notes notifications   OnFaqDownloaded, OnPatchNotesDownloaded (empty)
//                                                                      core/tavoGameApp.h   [slots 98, 99]
//   the active-game and in-game tests   IsMatchRunning, IsInGame       game/match/gameApp.h   [slots 83, 80]
//   the match-in-progress test          IsMatchRunning                 game/match/gameApp.h   [slot 83]
//   the tutorial test                   IsTutorial                     game/match/gameApp.h   [slot 81]
//   the queries: match active, running, menu scene, over
//                                       IsInMatch, IsMatchRunning, IsInMenuMap, IsMatchOver
//                                                                      game/match/gameApp.h   [slots 82, 83, 79, 25]
//   inSessionMasterMenu (the game's answer)   InSessionMasterMenu     game/match/gameApp.h   [slot 95]
//   the chat ignore services            IsIgnoredSender, IsChatFromIgnored
//                                       (socialIsIgnored, chatIsFromIgnored, game/frontend/social.h)
//                                                                      game/match/gameApp.h   [slots 104, 105]
//   the chat-enabled flag               SEngineAppOptions::chatEnabled ("/nochat")
//                                                                      core/tavoCommandLine.h
//   the filtered word list              GetChatMaskWords               game/match/gameApp.h   [slot 21]
//   the per-craft loadout reader, writer   ReadLoadoutJson, WriteLoadoutsJson
//                                       (readLoadoutJson, writeAllLoadoutsJson)   game/match/gameApp.h   [slots 113, 114]
//   the player screen position          GetPlayerCraftScreenPos        game/match/gameApp.h   [slot 62]
//   the command line's log-in name and password   held by autoLoginSetCredentials
//                                       (never on the game object)     game/online/autoLogin.h   [IAccountHandover]
//   CGameApp::ClearStoredLogin          autoLoginTake (hands the held "/login" copies
//                                       over once and wipes them)      game/online/autoLogin.h   [game]
//   the typed slash commands            HandleChatCommand              game/match/chatServices.h   [slot 109]
//
// ---------------------------------------------------------------------------
// The match and the game command (game/match)
//
//   camera (command), its scroll and team mode flags   = ("camera"; spectatorCamera
//                                       .manualCamera, .teamCamera)    game/match/spectatorCamera.h,
//                                                                      matchState.h   [command]
//   CChallengeInfo, StarsForTime, NextStarTime
//                                       SChallengeInfo (challengeInfo) game/match/matchState.h   [game]
//   CCollectionCommand (registration)   the "collection" command object   game/frontend/collectionCommand.cpp   [command]
//   CCustomizeCommand (registration)    =  ("customize")               game/frontend/frontEndCommands.h   [command]
//   CPlayerCommand, InitAtValue         =                              game/match/playerCommand.h   [game]
//   CVarnCommand::Dispatch ("varn")     CVarnCommand::Execute          game/match/varnCommand.h   [command]
//     "p", "roomUpdate"                 = (serverAggrPingAdd, serverAggrPingReset: serverLocations.h;
//                                       publishPilotItemSyms: landed, below)
//     "reqUpsellState"                  = (the server tuning's upsell rows, serverTuning())
//     "setDPromo", "addDPromo"          = (CVarnCommand::dynamicPromos)
//     "autoLogin"                       = (autoLoginTake, backendSetRemember (false))
//     "setChallengeInfo", "creditsIncomeMod", "toggleRightClickUnitOps",
//       "toggleDefaultTC", "pushFetchedGameResults", "addEvent"   =
//   defaultTeamChat                     matchToggles.defaultTeamChat ("varn toggleDefaultTC";
//                                       the net command reads it)      game/match/matchState.h
//   doubleSpeedGame                     doubleRewards                  game/player/playerRecord.h
//   extraIncomePerSecond                creditsIncomeMod               game/match/matchState.h
//   fogIsVisible, fogSampleToImage      =                              game/match/fog.h
//   formatCurrency                      =                              game/match/gameValidation.h
//   gameMode                            GameMode                       game/match/matchState.h
//   gameModeName, currentMapName, survivalWave, replayHeaderPending
//                                       =                              game/match/mapLoad.h, gameValidation.h,
//                                                                      replayStream.h
//   isPreGameTimerRunning               =                              game/match/matchClock.h
//   mapExtents                          mapExtentMin, mapExtentMax; the minimap keeps its frame
//                                       (setMinimapExtents, minimapExtents)
//                                                                      game/match/mapLoad.h,
//                                                                      game/frontend/minimap.h
//   matchFrameCounter                   stepCounter (ticks since the session start)
//                                                                      core/tavoClock.h
//   netModeFlags, the right-click option   coopMode, ctfMode, pveMode;
//                                       matchToggles.rightClickOrders  game/match/matchState.h
//   replayIsPlaying, replayIsPlayingNetGame, replaySerialize, replaySetScramble
//                                       =                              game/match/replayStream.h
//   selectionRingState                  = (SSelectionRingState)        game/player/player.h
//   setLocalPlayerSyms                  =                              game/match/mapLoad.h
//   setMatchActive and the match flags  = ; inGame, inRealMatch, matchOver, preGameSeconds
//                                                                      game/player/playerMatch.h, game/match/matchState.h
//   watchedPlayer, currentQuarter       = (setWatchedPlayer)           game/match/matchState.h, matchClock.h
//   reportMatchInProgress, reportMatchPlayed
//                                       the session's statistics lines (world/tavoSession.cpp,
//                                       through backendPutStats)       TavoEngine/world/tavoSession.h
//
// ---------------------------------------------------------------------------
// Players and crafts (game/player)
//
//   announceDesync, clearArmySaleSymbols, publishPreGameTimer, playNamedSoundAt
//                                       =                              game/player/playerHudServices.h
//   CBuildEntry (PublishTimer)          =                              game/player/player.h
//   clearBuildTabMenus                  =                              game/player/playerHudServices.h
//   countScoringOutposts, countTeamOutposts, countTeamScoringOutposts   =   game/player/player.h
//   CPlayer and its operations (AddCredits, AwardStatAtCraft, CanLevelAbility,
//     CommandAtPoint, EnemyMinusAllyCount, GetAllies, Count*Stat(s),
//     HasGuardianInArmy, IsActiveInMatch, LoadVarnDef, MaxGuardians,
//     PublishMaxGuardians, MaxHull, MaxFuel, SubmitCommand, TeamColor,
//     TeamSharedBlock, TeamUnitCount, CommandPointCap)   =             game/player/player.h
//   playerAt, playerExists, playerTeam  =                              game/player/player.h
//   CPlayerCosmetics, AddSlot           =                              game/player/playerCosmetics.h
//   CPlayerInput (Update, SetChanged, PollPadSticks, SetAimStick, Inject*,
//     AnyMoveOrBuildHeld)               =                              game/player/playerInput.h
//   CPlayerRecord (CountStat, CountStatN, ToJson, LevelValue), statCounterByName,
//     statCounterName                   =                              game/player/playerRecord.h
//   CVarnDef                            =                              game/player/varnDef.h
//   CVarnTitan, IsCarrying              =                              game/player/varnTitan.h
//   dropPlayersWithoutCraft             =                              game/player/playerMatch.h
//   floatingNumberOptions               the "varn" command's GamePlayUpdate (CVarnCommand)
//                                       and the floating texts' channels   game/match/varnCommand.h,
//                                                                      gfx/tavoFloatingText.h
//   raiseUnlockCounter                  =                              game/player/playerStatRules.h
//   readLoadoutJson, writeAllLoadoutsJson   =                          game/player/loadout.h   [slots 113, 114]
//   registerPlayerNetHandlers           =                              game/player/playerNet.h   [IStartupServices]
//
// ---------------------------------------------------------------------------
// Units, structures and the catalogues (game/units)
//
//   CFortress (fields), fortressOfTeam  =                              game/units/fortress.h
//   fortressList, outpostList           fortressCount / fortressAt, outpostCount / outpostAt
//                                                                      game/units/fortress.h, outpost.h
//   COutpost::IsBlinkingUnderAttack     =                              game/units/outpost.h
//   CPhysObj::TakeDamage                =                              TavoEngine/world/tavoPhysObj.h
//   createWorldObject                   =                              game/units/objectFactory.h
//   CUnitTypeInfo (GetCost, GetBuildTime, GetSaleCost), unitTypeByIndex,
//     unitTypeByName, unitTypeTableLoaded   =                          game/units/unitTypeInfo.h
//   unitTypeIdOf, unitTypeIdByName      unitTypeIdByName (-1 when none)   game/units/unitTypeInfo.h
//   unitTypesOfCategory                 collectUnitTypesOfCategory     game/units/unitTypeInfo.h
//   CUnit (fields)                      =                              game/units/unit.h
//   unitList, playerUnitLists           unitListSize / unitListAt, flierListSize /
//                                       flierListAt (per slot)         game/units/unitLists.h
//   orderName                           =                              game/units/unitOrders.h
//   CUnlockInfo and its tests (HasUSuffix, IsPet, ...), SetCustomUnlockSymbols,
//     unlockIsOffered, unlockShopState  =                              game/units/catalogueItem.h
//   unlockRequirementText               CUnlockInfo::RequirementText   game/units/catalogueItem.h
//   CUnlockInfo::RunExecScripts, collectUnlocksOfKind, findUnequippedUnlock,
//     nthOwnedUnlockOfKind, unlockByNameAndKind, unlockCatalogueLoaded,
//     unlockOfKindByName                =                              game/units/unlockCatalogue.h
//   nthUnitTypeOutside, loadoutSummary  not landed: the collection and customisation
//                                       screens build them   game/units
//
// ---------------------------------------------------------------------------
// Built with this table
//
//   CConsoleArgs::ArgInt64              =  (signed decimal, saturating at both limits)
//                                                                      TavoEngine/core/tavoConsoleArgs.h
//   engineClock                         clockFrameTime (the frame clock: one step added per
//                                       drawn frame, reset with the clocks)   TavoEngine/core/tavoClock.h
//   CGameApp::SpectatorPlaybackReady, CGameApp::SendLobbyChat   (above)
//   backendSetRemember                  =  landed: the remembered log-in (the ticket file and
//                                       "email")                       game/online/backendLogin.h   [game]
//   applyPendingTeamColor, notifySpectatorDisconnect
//                                       =  (savePendingTeamColor keeps the colour the
//                                       player list saves): landed, game/frontend/lobbyFrame.h;
//                                       "net disconnect" calls
//                                       both                           game/frontend/lobbyFrame.h   [ILobbyState]
//   SetDefaultLoadout                   OnWalletUpdated (above; the wallet's "unlockItemsDone" runs it)
//
// ---------------------------------------------------------------------------
// Stand-ins of the online services (game/online), with the order that
// replaces each
//
//   onlineServices.h:
//     oauthServerStart                  landed: the browser log-in (game/online/browserLogin.h)   [IStartupServices]
//     backendPost (endpoint, completion, user, format, ...)   landed: the backend
//                                       connection (game/online/backendConnection.h); every
//                                       endpoint of the web API has its wrapper in
//                                       game/online/backendEndpoints.h ("messages",
//                                       "partylink", "gamelink" among them)
//     roomListClear                     landed: roomsClear (game/online/rooms.h)
//     selfInstallAndUnpack              landed: patchStartup (selfPatcher.h)          [IInstallation]
//     requestVersionFile                landed: patchStartVersionQuery                [IStartupServices]
//     startPatchCheck                   landed: patchStartDownloads                   [slot 7]
//     finishPatchCheck                  landed: = (selfPatcher.h)
//     releaseChannel, releaseChannelName   landed: patchChannel, patchChannelName
//   selfInstall.h: relaunchFromAppData  landed: patchRestartFromInstall               [IInstallation]
//   patcher.h: patcherRelaunch          landed: patchReplaceProgram                   [IInstallation]
//              patcherDelete            landed: patchDeleteTemporary                  [IInstallation]
//              patcherMayTouch          = (stays)
//   uninstall.h: uninstall              landed: patchUninstall                        [IInstallation]
//   backendStats.h: backendPutStats     landed (a PUT over the backend connection)
//   crashUpload.h: uploadCrashDump, deleteCrashDump   landed (the network client's status step
//                                       sends the dump: game/online/netStatus.cpp)
//   storedTicket.h: setStoredTicket     landed: backendSetAuthToken (backendLogin.h)  [IAccountHandover]
//   autoLogin.h: autoLoginSetCredentials, autoLoginTake   = (stays)                  [IAccountHandover]
//   wallet.h (store state, items, bundles, VIP, boosts, quest lists)   landed
//   presence.h: sendPresenceState: landed (presence.h); friendsListContains → isFriend: landed
//               (friends.h)
//   quests.h: setQuestState, questsReset   landed: the wallet lines fill the quest lists
//                                       (wallet.h); the quest panel is game/frontend/quests.h
//   matching.h (inMatchmakingGroup, matchingIsQueued)   landed (the match-making context) [ILobbyState]
//   accountServices.h: isIgnoredName → socialIsIgnored, ignoredNameOccursIn →
//                      chatIsFromIgnored, refreshSocialLists → socialRefreshLists
//                      (game/frontend/social.h), openFriendDialog → showFriendDialog
//                      (friends.h): landed;
//                      registerBackendErrorHandlers: landed (game/frontend/lobbyFrame.h);
//                      localPlayerLevel landed
//                      (game/frontend/progression.h); playerElo: landed (matching.h)
//   backendEndpoints.h: backendRequestGameData, backendRequestAutoExecSrv,
//     backendRedeemVipDiamonds, backendConfigureArmy   landed (one wrapper per endpoint)
//   lobby.h (the "steam joinlobby" line does nothing)   = (stays)                   [IAccountHandover]
//   backendLogin.h: backendSetRemember  landed
//
// ---------------------------------------------------------------------------
// Stand-ins of the front end (game/frontend), with the order that replaces
// each
//
//   hudServices.h:
//     hudOverlaysDraw                   landed: hudOverlayPass     game/frontend/hudOverlays.h
//     minimapDraw, minimapProject, minimapToWorld, setMinimapExtents   landed: hudDrawGameItem,
//                                       minimapWorldToMap, minimapMapToWorld, setMinimapExtents
//                                                                      game/frontend/minimap.h
//     spectatorKeysUpdate, hudSelectForPlayer, hudSwitchMenu   =: landed
//                                                                      game/frontend/hudChoice.cpp
//     hudWidgetReset                    =: landed (the spectator's kept keys)
//                                                                      game/frontend/hudChoice.cpp
//     inSessionMasterMenu, inLobbyMatchMenu, isConnectionSlow, updateStoreTileSyms   landed
//                                       game/frontend/lobbyFrame.h
//     persistenceInit, settingsInit     landed                     game/frontend/progression.h
//     collectionSymbolsReset            landed: collectionInitSyms (the data load calls it)
//                                                                      game/frontend/collection.h
//     kReferenceScreenWidth, kReferenceScreenHeight   landed: the canvas of the menus
//                                       (gameUi().canvasWidth, canvasHeight)
//   matchHud.h: lobbyFrameUpdate, menuEntered   landed  game/frontend/lobbyFrame.h
//   matchResults.cpp: CPlayer::OnMatchEnd, CountMatchEnd, CountChallengeStars,
//     CountSurvivalWave, resultsSnapshotRewards   landed  game/frontend/matchResults.h
//   varnFrontEndServices.h:
//     drawSelectRingDrop                landed: mouseSteerAndDropRing   game/frontend/mouseSteering.h
//     hudPublishPlayerList              =: landed                  game/frontend/roomPlayerList.h
//     eventFeedAdd, eventFeedClear      landed                     game/frontend/eventFeed.h
//     persistenceClear, persistenceLvlProgress, updateXp   landed   game/frontend/progression.h
//     resultsPushFetched                landed                     game/frontend/matchResults.h
//     serverPingAverageAdd, serverPingAverageReset   landed: serverAggrPingAdd, serverAggrPingReset
//                                                    game/online/serverLocations.h
//     matchingSendLoadout               landed: publishLocalSetup  game/online/matching.h
//     socialInviteFriend                landed                     game/frontend/social.h
//     diamondOfferCount, diamondOfferAmount, diamondOfferPrice, setDiamondOffers   landed:
//                                       the wallet's diamond packages (getDiamondPackage)
//     setStoreBundles and the recorded CVarnCommand store operations   landed: the store
//                                       screens (game/frontend/storeScreens.h) over the wallet
//     the presets, the launch history, the statistics   landed   game/frontend/varnOperations.h
//     menuTrackerEnter, menuTrackerLeave   landed: menuEntered, menuLeft   game/frontend/lobbyFrame.h
//     setDowntime                       landed                     game/frontend/lobbyFrame.h
//     publishPilotItemSyms              landed                     game/frontend/customizeSlots.h
//     backendResetLogin                 landed: backendSetRemember (false)
//     declareMenuItem, findMenuItem, setMenuItemEnabled, menuItemEnabled,
//       menuRefreshFilterName (filter)  landed: the menus' own (findMenuItemByName and
//                                       setDisabled, TavoEngine/menus/tavoMenuTree.h;
//                                       menuRefreshFilterName (pattern, flags),
//                                       TavoEngine/menus/tavoMenuList.h)
//     setSpectatorLocalPlayerCount, spectatorLocalPlayerCount   landed: netSetLocalPlayerCount,
//                                       netLocalPlayerCount        game/online/netClient.h
//     hostRequestKick, hostRequestTeamSwap   = (the match chat, by direct call)
//     the record of the calls           gone: each operation does its work
//   (formerly lobbyCommands.h) lobbyCommandsAllowed, setLobbyCommandsAllowed,
//     savePendingTeamColor, applyPendingTeamColor, notifySpectatorDisconnect   landed
//                                       game/frontend/lobbyFrame.h   [ILobbyState]
//   frontEndCommands.h: "gamelog" landed (gamelogCommand.cpp), "customize" landed
//                                       (customizeCommand.cpp; its slot actions and stat
//                                       sheets: customizeSlots.h, statSheets.h)
//                                       (CGamelogCommand, CCustomizeCommand)   [command]
//     "quests"                          landed                     game/frontend/quests.h
//     "varnMenus"                       landed                     game/frontend/varnMenus.h
//     "social"                          landed                     game/frontend/social.h
//   collectionCommand.cpp ("collection")   landed                 game/frontend/collection.h   [command]
//   contentLookup.h: contentLookupEx    landed                     game/frontend/contentLookup.h
