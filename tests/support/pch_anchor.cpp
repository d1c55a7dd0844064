// The translation unit that carries the tests' precompiled headers; the
// test executables reuse what it compiles.
