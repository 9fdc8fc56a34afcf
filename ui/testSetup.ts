import { configure } from "@testing-library/dom";

// Screens load their features lazily, each a chunk of its own; on a busy machine the first load
// of one can take longer than the library's default one-second wait for what it shows.
configure({ asyncUtilTimeout: 5_000 });
