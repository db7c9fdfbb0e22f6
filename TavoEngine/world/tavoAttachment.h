#pragma once
// Attachments, model replacement and the "wo" command.
//
// A world object (tavoWorldObject.h) can carry attachments: further models
// hung on nodes of its skeleton, kept by its model instance
// (gfx/tavoModel.h). `CWorldObject::AddAttachment` hands an attachment line
// to the instance together with the object's team colour name as the
// material suffix (none while the object has no team);
// `CWorldObject::AddAttachmentsFromRecord` adds every value of the record's
// "Attachments" key, earlier values first, when its current text is longer
// than 2 characters. Without a model instance nothing is attached.
//
// Model replacement while the object lives:
//   SetModel(name, rebuild)      an unknown model answers false. Without
//                                rebuild the new model must fit the current
//                                instance (both skinned with equal node
//                                counts, or both rigid) and the instance is
//                                switched to it; with rebuild the instance is
//                                replaced (a new one, owned by the object and
//                                registered for animation updates, when the
//                                model has a skeleton).
//   SetSubModel(i, name, material)  i = 0 is the main model, i >= 1 the
//                                sub-model i - 1 (the main model when the
//                                object has no sub-models and i is 1); other
//                                indexes answer false. A material name
//                                ending in '<' is used without it, any other
//                                gets the team colour name; it becomes the
//                                part's only material. The model may be
//                                unknown (the part then draws nothing).
// Both tell the object `OnModelChanged` when they replace a model.
//
// The console command "wo" acts on the target object of its line, which must
// be a world object (`IsModelObject`); token 1 is the sub-command (any
// case), tested in this order, each with the least number of tokens it needs:
//   addAttachments (2)          the definition record's attachments
//   addAttachment line (3)      one attachment line
//   clearAttachmentsOnBone n (3)  every attachment on node n
//   clearAllSubmodels (2)       deletes the sub-models
//   vis on (3)                  false hides the object (flag 0x80000), true shows it
//   clearAllAttachments (2)
//   doproc (2)                  `RunProc` with the whole line
//   doProcChildren word (3)     `DoProc` on every child in order
//   doProcChild i word (4)      `DoProc` on child i; a bad index is reported
//                               as the parser error "doProcChild - bad index"
// Lines with too few tokens, unknown sub-commands and lines without a
// suitable target do nothing.
//
// Main thread only.

class CModel;

// True when an instance of current can be switched to next: both have a
// skeleton with the same number of nodes, or neither has one.
bool modelFitsInstance(const CModel* current, const CModel* next);
