import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// Relative base: the host serves the bundle from its own scheme and the
// reference service from "/", so asset URLs must not assume either.
export default defineConfig({
  base: "./",
  plugins: [react()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    chunkSizeWarningLimit: 1500,
  },
  test: {
    environment: "node",
    include: ["**/*.test.ts", "**/*.test.tsx"],
    setupFiles: ["./testSetup.ts"],
    exclude: ["node_modules/**", "dist/**"],
  },
});
