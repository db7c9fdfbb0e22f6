#pragma once
// The services that the players, crafts, units and structures use of the
// engine, the world and the match, and the names under which code calls
// them.
//
// Players and their objects lean on a long list of neighbouring services.
// Many of them were written before the player code, some under other names
// than the ones player and unit code first knew them by. The rule: an
// operation has one name, the one its owning module gives it, and every
// caller uses that name (no forwarding aliases, no second copies of a
// value). This header is the table that later code follows: each line is
//
//   name a caller may look for        what to call           where it lives
//
// Lines marked "=" name the service exactly as the caller knows it. The
// header also includes the owners' headers, so a player or unit file can
// include this one header for its neighbours.
//
// The game tick runs the players' and the units' shares in the order of
// gameTick.h (units in step 3, outposts' claims in 4, the world update in 5,
// all players in 7, shot effects in 8); the sync checksum is
// `computeSyncChecksum` (syncChecksum.h), taken before each tick. The unit
// "update" and "post-update" of step 3 are `CUnit::MovementTick` and
// `CUnit::OrientToGround`; a unit's own `Update` (slot 45) runs with the
// other placed objects' at the end of the tick.
//
// ---------------------------------------------------------------------------
// Engine core and scripting
//
//   clock: tick counter, frame counter  stepCounter, frameCounter      core/tavoClock.h
//   perfSeconds                         =                              core/tavoClock.h
//   getGameApp                          =                              app/tavoEngineApp.h
//   the application's time scale        CEngineApp::speed / Speed()    app/tavoEngineApp.h
//   clientLagging                       CEngineApp::IsRunningSlow      app/tavoEngineApp.h
//       (true while the frame timing's slow-frame score is above the
//       server tuning's slow limit, serverTuning().Int(kTuningSlowLimit), default 120:
//       the frame driver's rule, and the limit the tuning record feeds)
//   consoleRegister, CCommand           =                              util/tavoConsole.h
//   consoleExecute                      =                              util/tavoConsole.h
//   consoleQueue                        =                              util/tavoPendingCmd.h
//   consoleExecScript                   =                              util/tavoExec.h
//   runMenuCmdScript                    =                              util/tavoMenuCmd.h
//   isMenuLoaded                        =                              util/tavoMapMenuState.h
//   CConsoleArgs: ArgIs, HasArgs, NumArgsIs, ArgInt, ArgFloat, ArgBool,
//     ArgIsInt, ArgUInt64, UnknownArg   =                              core/tavoConsoleArgs.h
//   CConsoleArgs::InitFromString        CConsoleArgs::TokenizeStr      core/tavoConsoleArgs.h
//   CConsoleArgs::UnknownArgNoClose     CConsoleArgs::UnknownArg       core/tavoConsoleArgs.h
//       (both reports go to the debug log, which this build discards)
//   symSet, symSetIfAbsent, symSetInt, symSetIntHash, symGet, symGetBuf,
//     symGetBufHash, symGetInt, symIsTrue, symIsTrueHash   =           util/tavoSymbol.h
//   CKeywordTable, AddName, FindName    =                              core/tavoKeywordTable.h
//   CPropertyDesc, loadPropertyFile     =                              util/tavoProperty.h
//   padButtonFromName (property type 15)   =                           core/tavoPadButtons.h
//   setPropertyFromText                 propertySetFromText            util/tavoProperty.h
//   appendPropertyValue                 propertyAppendText             util/tavoProperty.h
//   CGameAppBase::IsPlatform            =                              app/tavoEngineApp.h
//   CScriptFile                         =                              util/tavoScriptFile.h
//   CRecord::QuickLookup, FindProperty, GetPropertyStrings   =         recorddb/tavoRecord.h
//   nameHash, nameHashNoCase, nameHashAppend, nameHashAppendU32,
//     nameHashAppendU8                  =                              core/tavoHash.h
//   mwcRand, mwcRandRange, lehmerRandRange   =                         core/tavoLocalRandom.h
//   textToInt, stringToInt, textToFloat, stringToFloat, textToBool,
//     cutAtLastChar, stristrWild, wildcardCompare   =                  core/tavoString.h
//   stringFromInt                       =                              util/tavoRegistry.h
//   vec3FromText                        =                              core/tavoMath.h
//   colorFromText, colorToPackedRGBA    =                              core/tavoColor.h
//   vec3Length, vec3LengthSq, vec3Normalize, vec3NormalizeLen, vec3Heading,
//     vec3HeadingDegrees, vec3Pitch, vec3FromHeading, vec3JitterSynced,
//     vec3JitterLocal                   =                              core/tavoMath.h
//   vec3FromAngles (pitch, heading)     vec3FromHeadingPitch           core/tavoMath.h
//   pointSegmentDistSq                  pointSegmentDistanceSq         core/tavoMathHelpers.h
//   matRotationX, matRotationY, matRotationZ, matMultiply, matMultiplyInPlace,
//     matrixRotateEulerDeg              =                              core/tavoMath.h
//   matrixRotateEulerXZY                =                              core/tavoMath.h
//   stringDiffersFrom, isEmptyStringList   =                           core/tavoString.h
//   CRecord::QuickLookupByName, FindPropertyByName   =                 recorddb/tavoRecord.h
//   sineWave                            =                              core/tavoMathHelpers.h
//   CFloatRamp::RampTo                  =                              core/tavoMath.h
//
// ---------------------------------------------------------------------------
// World, levels and physics
//
//   CPhysObj and its slots (GetKind, Destroy, EnsureObjectId, Kill, GetTeam,
//     GetAlliedTeam, IsInactive, GetAimHeight, GetRenderScale, Update,
//     TakeDamage, ApplyConfigCommand, ResetTransform, GetModelInstance,
//     GetMaterial, UpdateAttachments, OnContactBegin, OnContact)   =   world/tavoPhysObj.h
//   CBaseObject::Destroy, Kill, WasVisibleRecently, objectById   =     world/tavoBaseObject.h
//   deleteObjectDeferred                destroyPlacedObject            world/tavoBaseObject.h
//   CPhysObj::HitCooldownPass           CPhysObj::CheckCooldown        world/tavoPhysObj.h
//   TakeDamage's source player          its primary craft as the first source:
//                                       damageSourceOf, damageSourcePlayer   game/units/damageSource.h
//   TakeDamage's hit information        CDamageInfo (a vector)         world/tavoPhysObj.h
//   CWorldObject (constructor, ~CWorldObject, RenderScale, RegisterProperties with
//     "BoundingSphereMod", "OptBSphereMod", "AcceptAnimScripts",
//     GetBoundingRadius, Render, ApplyConfigLines, PlayAnimScript,
//     ReadStringListProperty, TeamColorName, SetShieldTeamColor,
//     BuildShieldMaterials)             =                              world/tavoWorldObject.h
//   CWorldObject::ReadAnimProperty      CWorldObject::ReadAnimationProperty       world/tavoWorldObject.h
//   CWorldObject::ReadAnimListProperty  CWorldObject::ReadAnimationListProperty   world/tavoWorldObject.h
//   CWorldObject::SetPosition, SetTransform, SetOrientation, GetVelocity,
//     InitStateController, SetState, Trigger, TriggerForPlayer,
//     GetStateDataInt, GetStateDataFloat, GetStateDataHash,
//     GetStateDataString, FireSignal, HasSoundSlot,
//     SetSoundSlot, StopSoundSlot, RegisterPhysicsSync
//                                       the same operations of CPhysObj,
//                                       inherited by world objects and crafts   world/tavoPhysObj.h
//   WorldObject::GetPosition            CPhysObj::Position()           world/tavoPhysObj.h
//   CWorldObject::SetDormant (bool)     CPhysObj::JoinUpdateList (early)          world/tavoPhysObj.h
//   CWorldObject::StepReclaim           CPhysObjSimple::StepReclaim    world/tavoDebris.h
//   releaseStateController              =                              world/tavoStateController.h
//   findWorldObject                     =                              world/tavoPhysObj.h
//   CDestructionEffect, spawnDestructionEffect, CDestructionEffect::Init,
//     FreeStrings                       =                              world/tavoDestructionEffect.h
//   CDestroyWatcher::AddNotifier, RemoveNotifier
//                                       CLinkSet::AddNotifier, RemoveNotifier   core/tavoLinkSet.h
//       (a watcher is a CLinkSet; its begin-edit and end-edit are the
//       link set's BeginEdit and EndEdit)
//   CDestroyNotifier::Unsubscribe       =                              core/tavoLinkSet.h
//   CWorldObject::GetTypeName, GetImpactSoundTag, GetSampleHeightOffset,
//     GetRenderScale, GetRelativeScale, SetRenderScale, GetModelInstance,
//     GetMaterial, GetPartModel; CPhysObj::IsType   =                  world/tavoWorldObject.h, tavoPhysObj.h
//   the slot defaults (returnFalse, returnTrue, returnThis,
//     returnFloatArg, noOp3, returnFalse6, returnMinusOne, returnOneF)
//                                       the default bodies of the named
//                                       CPhysObj slots             world/tavoPhysObj.h
//   CParticleEmitter::SetPosition       =                              gfx/tavoParticleEmitter.h
//   AnimChannel::IsFinished, Reset; CModelInstance::IsChannelFinished   =   gfx/tavoAnimation.h, tavoModel.h
//   CPhysBodyDesc, physCreateBodies     =                              world/tavoPhysBody.h
//       (fields: startVelocity is initialVelocity, collisionGroup group,
//       physMaterial material, isDynamic simulateWithoutMass,
//       filterGroupZero noCollision, isKinematic kinematic;
//       CPhysShapeEntry is CPhysBodyShapeEntry with text and scale)
//   physDescAddRecordShapes             physAddShapesFromRecord        world/tavoPhysBody.h
//       (desc, record, "Collision", "PhysMaterial", group, scale; the
//       object the bodies are for is not needed to list the shapes)
//   physAddChildShape                   physAddCompoundPart            world/tavoPhysBody.h
//   physTrimChildShapes                 physTrimCompound               world/tavoPhysBody.h
//   physReinsertBodies                  =                              world/tavoPhysBody.h
//   physSetCollisionGroup               =                              world/tavoPhysBody.h
//   physSetBodiesGroup                  physSetCollisionGroup          world/tavoPhysBody.h
//   physGroupIndexByName, physGroupMaskByName,
//     physGroupCollideMaskByName        =                              world/tavoPhysicsGroups.h
//   physMaterialByName                  =                              world/tavoPhysicsMaterials.h
//   physApplyForce, physApplyTorque, physSetLinearVelocity,
//     physSetAngularVelocity, physGetLinearVelocity, physClearVelocities,
//     physSetLinearDamping, physIgnoreCollisionsWith,
//     physGetBodyTransform              =                              world/tavoPhysBody.h
//   physTeleport                        physSetPosition                world/tavoPhysBody.h
//       (every body gets the origin directly, no sweep)
//   physBodyAwake                       =                              world/tavoPhysBody.h
//   physWakeBodies                      physActivate                   world/tavoPhysBody.h
//       (the library's activate without force: static, kinematic and
//       switched-off bodies stay as they are)
//   physRayCastFiltered, probeSupportSeg, probeArchtypeSeg   =         world/tavoPhysQueries.h
//   navAgentCreate, navAgentRelease, navAgentStop, navAgentResume,
//     navAgentPosition                  =                              world/tavoNavAgents.h
//   navAgentMoveTo (goal, radius)       navAgentSetTarget (point, tolerance)     world/tavoNavAgents.h
//   navAgentSetTarget (point; ignored within 0.1 horizontally and 0.5
//     vertically)                       navAgentSetPosition            world/tavoNavAgents.h
//   navNearestPoint, navPathLength      =                              world/tavoNav.h
//   lockstepRandom, lockstepRandomRange =                              core/tavoLockstepRandom.h
//   getSessionFlags, isNetGame          =                              world/tavoSession.h
//   sessionPlayerFlag (slot)            isSlotPresent                  world/tavoSession.h
//   levelCameraRotation, levelCameraInverseRotation, levelCameraYaw,
//     gameLocations                     =                              world/tavoLevelRecords.h
//   levelForceBoxRotates                =                              world/tavoLevelObjects.h
//   sampleMapHeightAt                   =                              world/tavoSampleMap.h
//   the "spawn" console command         =                              world/tavoDestructionEffect.cpp
//
// ---------------------------------------------------------------------------
// Match, rules and computer players
//
//   CPlayerCommand: Init, InitAt, InitWire, Encode, Decode, IsDue,
//     IsInputEvent, IsType51, AlsoForSecondCraft, KeptWhenEliminated,
//     IsQueueCut; fields type, pos, value, value2, objectId   =        playerCommand.h
//       other fields: execFrame is execTick, issueFrame is issueTick, param is
//       arg, stick is stickX and stickY, the two further positions are the
//       block (BlockFloat); `pending` is not kept: IsDue answers from
//       execTick
//   getCommandDelayTicks (1 offline)    =                              core/tavoClock.h
//   netCommandDelay (the command lead, 20, also offline; never the
//     delay above)                      =                              game/online/netClient.h
//   countCommandType                    countReplayCommand             playerCommand.h
//   replayIsPlaying, replayWrite, replayFlush, replaySerialize   =     replayStream.h
//   computeSyncHash                     computeSyncChecksum            syncChecksum.h
//   CPlayer::AddToSyncHash              =                              game/player/player.h
//   CPad::AddToSyncHash                 =                              game/units/pad.h
//   CUnit::AddToSyncChecksum            =                              game/units/unit.h
//   projectilesAddToSyncChecksum        =                              game/units/projectiles.h
//   AbilityState, Clear, AddToChecksum  =                              game/player/player.h
//   CPlayer::LevelAbility               built with the player's ability services
//                                       (command 21, kCmdSpendAbilityPoint)
//   CAIController, Update, NoteUnitAt   =                              game/ai/aiController.h
//   CAIController::CountFailedPickup    CAIController::NoteFailedDrop  game/ai/aiController.h
//   CVarnAIInfo, Load, AIPilot          =                              game/ai/aiInfo.h
//   CGameApp::IsMatchRunning, CreateWorldObject,
//     CreateObjectByClassName           =                              gameApp.h
//   createWorldObject, createObjectByClassName, registerWorldObjectClass   =   game/units/objectFactory.h
//   spawnPlayerCraft                    =                              game/player/playerMatch.h
//   CPlayer::CraftObjectName, SetPrimaryCraft, SetSecondCraft,
//     RespawnCraft                      =                              game/player/player.h
//   readLoadoutJson, writeAllLoadoutsJson   =                          game/player/player.h
//   GameMode, creepLimit, killPlaneHeight, watchedPlayer   =           matchState.h
//   isPreGameTimerRunning, currentQuarter   =                          matchClock.h
//   ctfMatch                            ctfMode                        matchState.h
//   challengeCraftName                  challengeInfo.craft            matchState.h
//   colorBlindMode                      matchToggles.colorBlind        matchState.h
//   playerStartPosition (slot)          playerStart(slot).position     TavoEngine/util/tavoMapMenuState.h
//   soundMute                           CGameApp::soundMute            gameApp.h
//   gameSpeedMult                       CEngineApp::speed ("tickmult") app/tavoEngineApp.h
//   fortPfx45                           fortressEffectVariant          game/frontend/varnFrontEndServices.h
//   the "varn" economy sub-commands: fortHealAndCreditsEvent,
//     allXPEvent                        =                              game/player/playerEconomy.h
//   setLevelExpReqMult, levelExpReqMult =                              game/player/playerRecord.h
//   spectatorCamera, cameraSmoothFollow =                              spectatorCamera.h
//   lookupCraftOrUnit, transformPlaneHeightAt   =                      gameValidation.h
//   CVarnTitan::IsCarrying, IsCloaked, flying   =                      game/player/varnTitan.h
//   CUnitTypeInfo::IsKind0or5, IsKind1or2   =                          game/units/unitTypeInfo.h
//   unitTypeIdOf                        unitTypeIdByName               game/units/unitTypeInfo.h
//   orderFromName, orderName            =                              game/units/unitOrders.h
//   the craft definition's AbilityAIUpgradeOrder   CPlayer::abilityAIUpgradeOrder   game/player/player.h
//   CVarnTitan::ActiveAbilityKind       CVarnTitan::FormAbility        game/player/varnTitan.h
//   fogIsVisible                        =                              fog.h
//   tutorialIsRunning                   tutorialIsActive               tutorial.h
//   tutorialReportAction                tutorialAddEvent               tutorial.h
//   CStringBuilder::Append, RemoveLast  =                              TavoEngine/core/tavoStringBuilder.h
//   CStringBuilder::AddString (string)  CStringBuilder::Append(text.c_str())   TavoEngine/core/tavoStringBuilder.h
//
// ---------------------------------------------------------------------------
// Menus, networking and online services
//
//   floatSymSet, floatSymGet            =                              TavoEngine/menus/tavoFloatSymbols.h
//   formatChatLine                      =                              TavoEngine/menus/tavoChatWindow.h
//   gameLogPrint                        gameMessage (kMsgGameLog, ...) TavoEngine/menus/tavoChatWindow.h
//   netRegisterHandler                  =                              game/online/netClient.h
//   netLocalCommandConnection           netGetLocalConnection, with
//                                       CNetConnection::BeginPacket / SendPacket  game/online/netConnection.h
//   netIsConnected, netIsSpectating     =                              game/online/netClient.h
//   netLocalPlayerIndex                 =                              game/online/netClient.h
//   serverTuning (slow limit row)       =                              TavoEngine/net/tavoGameData.h
//   isMatchmakingConnecting             =                              game/online/matching.h
//   gameDataParse (text, length)        gameDataParseText              TavoEngine/net/tavoGameData.h
//   gameDataParse (script reader), gameDataClear, gameDataFromServerMessage,
//     gameDataFloat, gameDataInt, gameDataRecordFloat, gameDataRecordInt,
//     gameDataRecordBool, gameDataRecordScale, gameDataRecordText,
//     gameDataOverrideText              =                              TavoEngine/net/tavoGameData.h
//       (units read table 3, fortresses, outposts and pads table 4; the
//       craft definition reads table 0 by the exact hash of its BaseName)
//   inventoryItemValue                  itemXp                         game/online/wallet.h
//   the store's answers: getStoreItemPrices, isStoreItemAvailable,
//     isStoreItemNew, isStoreItemTimeLimited, isStoreItemOnSale,
//     isItemOwnedOrBuyable, inventoryCount,
//     findActiveBundle, findDisabledBundle, lastDropItem   =           game/online/wallet.h
//   findOwnedStoreItem                  persistedStatValue             game/online/wallet.h
//   getStoreItemCount                   storeItemCount                 game/online/wallet.h
//   isStoreItemFree                     isFreeCatalogueItemByName      game/online/wallet.h
//   isStoreItemTrial                    hasTrial                       game/online/wallet.h
//   playerElo                           =                              game/online/matching.h
//   localPlayerLevel                    =  (-1 before the data load)   game/frontend/progression.h
//   statCounterName                     =                              game/player/playerRecord.h
//   unlockPropertyText                  CUnlockInfo::GetProperty       game/units/unlockCatalogue.h
//   unlockByName, unlockByNameAndKind, findUnequippedUnlock,
//     CUnlockInfo::RunExecScripts, unlockShopState   =                 game/units/unlockCatalogue.h
//   isKudosBoostActive, isXpBoostActive, friendsListContains   =       game/online/presence.h
//   jsonParseTokens                     =                              TavoEngine/net/tavoJson.h
//   "backend save"                      =                              game/online/backendCommand.h
//   "net chat"                          =                              game/online/netCommand.h
//
// ---------------------------------------------------------------------------
// Rendering, audio and input (presentation only: none of these feeds the
// simulation)
//
//   createParticleEmitter, createParticleEmitterByName,
//     spawnParticleEmitters, spawnParticleEmittersByHash   =           TavoEngine/gfx/tavoParticleSpawn.h
//   removeParticleEffectsByName         detachParticleEmittersMatching (the emitters finish)
//                                                                      TavoEngine/gfx/tavoParticleSpawn.h
//   attachEmittersToNode (node by name hash)
//                                       attachParticleEmittersToNode (the node itself, world
//                                       space)                         TavoEngine/gfx/tavoParticleSpawn.h
//   CParticleEmitter::SetEmissionOff    CParticleEmitter::SetEnabled (suspend flag)
//                                                                      TavoEngine/gfx/tavoParticleEmitter.h
//   CParticleEmitter::TranslateParticles (vector, fade)
//                                       CParticleEmitter::TranslateParticlesByAge
//                                                                      TavoEngine/gfx/tavoParticleEmitter.h
//   CParticleEmitter::SetOffset, SetOwner, TranslateParticles (vector),
//     setParticleEmittersPos, setParticleEmittersOffset,
//     setParticleEmittersFlags, setParticleEmittersColor,
//     stopParticleEmitters, finishParticleEmitters   =                TavoEngine/gfx/tavoParticleEmitter.h
//   setParticleEmittersOff              enableParticleEmitters         TavoEngine/gfx/tavoParticleEmitter.h
//   spawnDecal, spawnDecalTimed         =                              TavoEngine/gfx/tavoDecals.h
//   spawnProp, CPropDesc, spawnPropFromDesc   =                        TavoEngine/gfx/tavoProps.h
//   removePropsByKey                    removePropsById                TavoEngine/gfx/tavoProps.h
//   propPositionByKey                   findPropPosition               TavoEngine/gfx/tavoProps.h
//   addFloatingNumber (kind, value, position)
//                                       addFloatingNumber (font, channel, position, value)
//                                                                      TavoEngine/gfx/tavoFloatingText.h
//   addFloatingText                     =                              TavoEngine/gfx/tavoFloatingText.h
//   drawBeam                            =                              TavoEngine/gfx/tavoImmediateDraw.h
//   worldToScreen                       =                              TavoEngine/gfx/tavoView.h
//   printText2D                         =                              TavoEngine/gfx/tavoText2D.h
//   getView                             =                              TavoEngine/gfx/tavoView.h
//   queueDeferredDraw                   =                              TavoEngine/gfx/tavoGfxServices.h
//   freeCameraOn                        isFreeCam                      TavoEngine/gfx/tavoFreeCamera.h
//   addCameraShake                      =                              TavoEngine/gfx/tavoCameraShake.h
//   "u_eyePos", "u_stealthArgs"         kUniformEyePos, kUniformStealthArgs with
//                                       setShaderUniform, shaderUniformValues    TavoEngine/gfx/tavoShaders.h
//   the tread-scroll value              setMeshPan ("u_pan")           TavoEngine/gfx/tavoShaderUniform.h
//   getMaterial, CMaterial::SetAlphaRef, the shadow flag
//                                       =, castsShadows                TavoEngine/gfx/tavoMaterial.h
//   getSound, getRandomSound, findSoundByHash, soundNameHash   =       TavoEngine/sound/tavoSoundDefs.h
//   playSound3D, playSoundLoop3D        =                              TavoEngine/sound/tavoSoundFront.h
//   playSoundLoop                       playSoundLoop2D                TavoEngine/sound/tavoSoundFront.h
//   setSoundLoopVolume, stopSoundLoop   =                              TavoEngine/sound/tavoSoundFront.h
//   setSoundLoopFrequency               setSoundLoopPitch              TavoEngine/sound/tavoSoundFront.h
//   getPlayerBindingBits (the tick's read of a slot, taps counted)
//                                       samplePlayerBindingBits        TavoEngine/input/tavoKeyStates.h
//   bindingIndexByHash                  actionIndexByHash              TavoEngine/input/tavoInputActions.h
//   isBindingEnabled                    =                              TavoEngine/input/tavoKeyBindings.h
//   isPlayerInputPaused                 =                              TavoEngine/input/tavoInputState.h
//   padButtonPressed,
//     getPadThumbLX, getPadThumbLY, getPadThumbRX, getPadThumbRY,
//     setPadInUse                       =                              TavoEngine/input/tavoPads.h
//   the two mouse-button masks          mouseButtonMask, previousMouseButtonMask  TavoEngine/input/tavoInputState.h
//   the mouse-and-keyboard mode flag    inputUsingMouseKeyboard        TavoEngine/input/tavoPads.h

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoColor.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoMathHelpers.h"
#include "TavoEngine/util/tavoProperty.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/gfx/tavoProps.h"
#include "TavoEngine/gfx/tavoShaderUniform.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/net/tavoGameData.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/sound/tavoSoundDefs.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoExec.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoDestructionEffect.h"
#include "TavoEngine/world/tavoLevelObjects.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoNav.h"
#include "TavoEngine/world/tavoNavAgents.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"
#include "TavoEngine/world/tavoSampleMap.h"
#include "TavoEngine/world/tavoSession.h"
#include "TavoEngine/world/tavoStateController.h"
#include "TavoEngine/world/tavoWorldObject.h"
#include "game/online/matching.h"
#include "game/online/netClient.h"
#include "game/match/gameApp.h"
#include "game/match/gameValidation.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/match/playerCommand.h"
#include "game/match/replayStream.h"
#include "game/match/spectatorCamera.h"
#include "TavoEngine/core/tavoStringBuilder.h"
#include "game/match/syncChecksum.h"
#include "game/match/tutorial.h"
