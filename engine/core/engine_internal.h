// The engine's lifecycle bookkeeping, for GameObject, Transform, the template
// loader and the engine's own tests. Only files under engine/ include this; it
// makes no promises to the game.
#pragma once
#include "engine/core/engine.h"

namespace sw {

struct EngineInternal {
    // Puts `b` on the update list once; dropped again when it is destroyed.
    static void RegisterBehaviour(Engine& e, Behaviour* b);
    static void UnregisterBehaviour(Engine& e, Behaviour* b);
    // The update walk's list: behaviours enabled and not yet found to lack an Update of their own.
    static void AddUpdater(Engine& e, Behaviour* b);
    static void DropUpdater(Engine& e, Behaviour* b);
    static void QueueStart(Engine& e, Behaviour* b);
    // Start-batching: while a batch is open (scene load, template instantiation),
    // Awake/OnEnable are collected and run when the batch closes.
    static void BeginCreationBatch(Engine& e);
    static void EndCreationBatch(Engine& e);
    static bool InCreationBatch(const Engine& e);
    // Runs b's Awake (once) and, if b is enabled and active in the hierarchy, its
    // OnEnable, then queues its Start. Inside a batch the call is collected instead.
    static void RunAwake(Engine& e, Behaviour* b);
    // Called by GameObject/Transform when `go`'s activeInHierarchy changed.
    static void HierarchyActiveChanged(Engine& e, GameObject* go, bool nowActive);
};

}  // namespace sw
