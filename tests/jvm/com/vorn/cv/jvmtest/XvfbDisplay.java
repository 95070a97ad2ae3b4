package com.vorn.cv.jvmtest;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;

/**
 * A private X server (Xvfb) on a free display, for tests that type keys into the engine. Xvfb
 * writes its display number to -displayfd once it accepts clients; the test's own DISPLAY is
 * never used. stop ends it by its process.
 */
final class XvfbDisplay {
    private static final int FIRST_DISPLAY = 500;
    private static final int SPREAD = 400;
    private static final int ATTEMPTS = 16;

    private Process server;
    private String name;

    /** Starts Xvfb on a display no other server holds; throws when none starts. */
    void start() throws Exception {
        int first = FIRST_DISPLAY + (int) (ProcessHandle.current().pid() % SPREAD);
        StringBuilder failures = new StringBuilder();
        for (int step = 0, attempts = 0; step < SPREAD && attempts < ATTEMPTS; ++step) {
            int number = FIRST_DISPLAY + (first - FIRST_DISPLAY + step) % SPREAD;
            if (Files.exists(Path.of("/tmp/.X11-unix/X" + number))
                    || Files.exists(Path.of("/tmp/.X" + number + "-lock")))
                continue;
            ++attempts;
            server = new ProcessBuilder("Xvfb", ":" + number, "-screen", "0", "1024x768x24",
                    "-nolisten", "tcp", "-displayfd", "1", "-noreset")
                             .redirectError(ProcessBuilder.Redirect.DISCARD)
                             .start();
            BufferedReader out = new BufferedReader(
                    new InputStreamReader(server.getInputStream(), StandardCharsets.UTF_8));
            String written = CompletableFuture.supplyAsync(() -> {
                try {
                    return out.readLine();
                } catch (java.io.IOException ended) {
                    return null;
                }
            }).completeOnTimeout(null, 10, TimeUnit.SECONDS).get();
            if (String.valueOf(number).equals(written)) {
                name = ":" + number;
                return;
            }
            failures.append(":").append(number).append(' ');
            stop(); // another server took the display meanwhile, or this one hangs
        }
        throw new AssertionError("no Xvfb started; tried " + failures);
    }

    /** ":N", for a child's DISPLAY. */
    String name() {
        return name;
    }

    /** Runs a client of this display (xdotool and the like); its exit status. */
    int run(String... command) throws Exception {
        ProcessBuilder builder = new ProcessBuilder(command).inheritIO();
        builder.environment().put("DISPLAY", name);
        Process client = builder.start();
        if (!client.waitFor(20, TimeUnit.SECONDS)) {
            client.destroyForcibly();
            return -1;
        }
        return client.exitValue();
    }

    void stop() throws InterruptedException {
        if (server != null) {
            server.destroy();
            if (!server.waitFor(5, TimeUnit.SECONDS))
                server.destroyForcibly().waitFor();
            server = null;
        }
    }
}
