#pragma once

// Tunes the C heap for what the programs do most: parse an item store into a million small blocks
// and free them again. Glibc's fast bins would keep those blocks unmerged until the next large
// allocation, which then merges them all at once: tens of milliseconds billed to the next
// channel's listing. Without them, a block is merged as it is freed. Call first thing in main().
void tuneHeapForStores();
