// What every UI benchmark shares: reading its command-line options and timing its work. The
// machine is shared, so every figure comes with this process's CPU time, which barely moves with
// the load of other processes.

/** The value after `--name` on the command line, if given. */
export function argument(name: string): string | undefined {
  const index = process.argv.indexOf(name);
  return index >= 0 ? process.argv[index + 1] : undefined;
}

export function numberArgument(name: string, fallback: number): number {
  return Number(argument(name) ?? String(fallback));
}

/** A count of at least one (runs, a batch). */
export function countArgument(name: string, fallback: number): number {
  return Math.max(1, numberArgument(name, fallback));
}

export interface Timing {
  wallMs: number;
  cpuMs: number;
}

function cpuMsSince(before: NodeJS.CpuUsage): number {
  const used = process.cpuUsage(before);
  return (used.user + used.system) / 1000;
}

/**
 * Best wall and CPU time in ms over `runs` runs after one warm-up run, with the last run's result.
 * The least-disturbed run is the figure.
 */
export function bestOf<T>(runs: number, work: () => T): Timing & { result: T } {
  let result = work();
  let wallMs = Number.POSITIVE_INFINITY;
  let cpuMs = Number.POSITIVE_INFINITY;
  for (let run = 0; run < runs; run++) {
    const cpu = process.cpuUsage();
    const began = performance.now();
    result = work();
    wallMs = Math.min(wallMs, performance.now() - began);
    cpuMs = Math.min(cpuMs, cpuMsSince(cpu));
  }
  return { wallMs, cpuMs, result };
}

/** `bestOf` for work that has to be awaited. */
export async function bestOfAsync<T>(runs: number, work: () => Promise<T>): Promise<Timing & { result: T }> {
  let result = await work();
  let wallMs = Number.POSITIVE_INFINITY;
  let cpuMs = Number.POSITIVE_INFINITY;
  for (let run = 0; run < runs; run++) {
    const cpu = process.cpuUsage();
    const began = performance.now();
    result = await work();
    wallMs = Math.min(wallMs, performance.now() - began);
    cpuMs = Math.min(cpuMs, cpuMsSince(cpu));
  }
  return { wallMs, cpuMs, result };
}

export interface RoundTask {
  /** Runs untimed before each of the task's samples. */
  prepare?: () => void;
  work: () => number;
}

export interface Samples {
  wall: number[];
  cpu: number[];
}

let sink = 0;

/**
 * Wall and CPU samples in ms of each task over `runs` rounds, after `warmUp` rounds that are not
 * kept. Each round times every task once, in turn, so anything that slows the machine slows the
 * baseline and the work alike. A sample times `batch` calls and is given per call.
 */
export function interleavedRounds(
  tasks: readonly RoundTask[],
  runs: number,
  { warmUp = 1, batch = 1 }: { warmUp?: number; batch?: number } = {},
): Samples[] {
  const samples = tasks.map((): Samples => ({ wall: [], cpu: [] }));
  for (let round = -warmUp; round < runs; round++) {
    tasks.forEach((task, index) => {
      task.prepare?.();
      const cpu = process.cpuUsage();
      const began = performance.now();
      for (let call = 0; call < batch; call++) sink += task.work();
      const wallMs = performance.now() - began;
      const cpuMs = cpuMsSince(cpu);
      if (round < 0) return;
      samples[index].wall.push(wallMs / batch);
      samples[index].cpu.push(cpuMs / batch);
    });
  }
  // The results are summed and looked at, so the engine cannot drop the work as unused.
  if (Number.isNaN(sink)) console.log(sink);
  return samples;
}

export function median(list: readonly number[]): number {
  return [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
}

export function sum(list: readonly number[]): number {
  return list.reduce((total, value) => total + value, 0);
}

/** The median wall and CPU time of each task's samples. */
export function medianTimings(samples: readonly Samples[]): Timing[] {
  return samples.map(({ wall, cpu }) => ({ wallMs: median(wall), cpuMs: median(cpu) }));
}
