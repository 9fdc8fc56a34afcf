import { getApiBase } from "../host/runtime";

// Which service the client talks to.

/** Where the reference service listens when it is started for development. */
const DEVELOPMENT_API_BASE = "http://127.0.0.1:8787/";

let hostApiBase: string | null = null;

function withTrailingSlash(base: string): string {
  return base.endsWith("/") ? base : `${base}/`;
}

function buildApiBase(): string {
  const configured = import.meta.env?.VITE_API_BASE;
  return typeof configured === "string" ? configured.trim() : "";
}

/** A page served by the reference service talks to the service that served it. */
function pageOrigin(): string {
  const origin = (globalThis as { location?: { origin?: string } }).location?.origin ?? "";
  return /^https?:\/\//i.test(origin) ? origin : "";
}

/**
 * The deployment's service base URL: inside the host the one the host was configured with
 * (after `loadDeploymentApiBase`), in a browser the build setting, else the page's own origin.
 */
export function deploymentApiBase(): string {
  return withTrailingSlash(hostApiBase ?? (buildApiBase() || pageOrigin() || DEVELOPMENT_API_BASE));
}

/** Asks the host for its service base URL once; a browser keeps the build's value. */
export async function loadDeploymentApiBase(): Promise<string> {
  try {
    const base = (await getApiBase())?.trim();
    if (base) hostApiBase = base;
  } catch {
    // an older host without the operation: keep the build's value
  }
  return deploymentApiBase();
}

/** Trimmed, the deployment default when blank, and ending in exactly the one slash it needs. */
export function normalizeApiBase(value: string | null | undefined, fallback: string = deploymentApiBase()): string {
  const trimmed = String(value ?? "").trim();
  return withTrailingSlash(trimmed === "" ? fallback : trimmed);
}
