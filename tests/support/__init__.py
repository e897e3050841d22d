# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""The Python tests' library: everything a test script needs besides its own cases.

Test scripts (tests/*_test.py, release/*_test.py) import from this package and never from
one another; scripts/, bench/ and demo.sh use it as well. It is imported as `support` with
tests/ on Python's path: ctest sets PYTHONPATH=tests for every Python test, a script in
tests/ finds the package beside it, and anything else is started from the repository's root
with PYTHONPATH=tests, e.g. `PYTHONPATH=tests scripts/valgrind_fetch.py`.

    runner            the one suite runner, and the command line of every program test
    builds            the Windows build folders and the images in them
    programs          a program run natively or under Wine, and what its start costs
    wine              Wine's loaders and the tests' prefix (the ctest fixture "wine")
    wine_registry     Wine's registry, as BrellowCli reads and writes it
    loopback          the one way a server gets a port on 127.0.0.1; server processes
    scripted_servers  in-process servers that play a script of bytes, one that never
                      answers, and one that stalls any TLS client
    certificates      the one certificate maker
    code_signing      a throwaway code-signing root and certificates, and a time-stamp
                      authority on 127.0.0.1
    tls_peers         real TLS peers: gnutls-serv and openssl s_server
    tls_services      Debian's TLS services: exim4, lighttpd, slapd, nginx
    bill_of_materials the release's bill of materials, validated by CycloneDX's own
                      library (validate_bom.js, under node)
    tarnwick_texts    what TarnwickCli prints
    brellow_texts     what BrellowCli prints

A new loopback TLS peer that is a program of its own (a test server built from tests/, say)
is one function in tls_peers that returns loopback.ServerProcess(lambda port: [its path,
str(port), ...], log path): it is started on a free port the one way, waited for until it
accepts, and stopped by its process id. Its path reaches the test script as an option of
the script's own (runner.main(cases, paths=["peer"]), ARGS --peer PATH in
tests/CMakeLists.txt)."""
