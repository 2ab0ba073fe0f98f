#pragma once

// How the process's allocator keeps and prepares its memory. Called at start-up by the
// application and the benchmarks (which must measure what it does).
namespace HeapTuning {

// glibc hands the free top of its heap back to the system as soon as it exceeds a small
// threshold (128 KiB), which it raises only after a very large block was freed. After a large
// note arrived in its editor slice by slice no such block had been freed, and every keystroke's
// layout memory went back to the system and was taken again: a TLB flush on every core each
// time, 5-20 ms a keystroke on a virtual machine against about 2 ms. Keeping up to 64 MiB of
// freed heap, and blocks up to 32 MiB in the heap, makes that cost the same whatever was freed
// before. Call before any thread is started.
void keepFreedMemory();

// The main thread's heap grows in large steps from here on, and the first of them is taken at
// once; prefaultHeap() then fills in its pages. Call on the main thread, before any other
// thread is started and before the heap is much used.
void growHeapInLargeSteps();

// Fills in the page tables of the main thread's heap for the next `bytes` it will use (counted
// from the moment growHeapInLargeSteps() was called), from any thread. Each first write to a
// page of fresh memory is a page fault, and on a virtual machine a fault costs ten microseconds
// or more: building the window and the model of a large notes folder writes thousands of fresh
// pages. Done on another thread beforehand, in one system call, the main thread finds them
// ready. The memory's contents are untouched, so it is safe while the heap is in use; pages the
// heap never uses stay resident, which is why the caller sizes `bytes` to what it expects.
void prefaultHeap(unsigned long bytes);

} // namespace HeapTuning
