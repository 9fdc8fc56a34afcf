#pragma once

namespace velmora::server::sqlite {

// A SQLite file layer that serves the reads of a database and of its write-ahead log from one
// read-only shared mapping per file, kept for as long as any connection of this process has the
// file open. Everything else (writes, locks, syncs) goes to the default layer unchanged.
//
// Why: a download reads hundreds of database pages, and on the machines this service runs on a
// system call costs microseconds; a plain read per 4 KB page came to a third of a download's
// time. SQLite's own memory mapping does not help, because a connection drops its mapping
// whenever another connection has committed, so under steady uploads readers start cold again
// and again. A mapping shared by all connections stays valid across commits: the kernel keeps
// it coherent with the writes, and the log's locking already guarantees that no reader looks at
// a part of a file that a checkpoint or a restart of the log is changing.
//
// Every connection of this process to a given database must use this layer: it holds a file
// descriptor of its own, and closing a descriptor drops all of the process's locks on the file,
// so it closes it only once none of its connections has the file open.
//
// Returns the name to open connections with; the layer is registered on first use.
const char* mapped_reads_vfs();

}  // namespace velmora::server::sqlite
