#pragma once

// What a document controller did with a branch the user picked.
enum class BranchChange {
    // The branch was already the draft's, or is not one of its branches.
    none,
    changed,
    // Changing would drop the draft's lines: the user is asked first.
    needsConfirmation,
};
