import type { LoginIllustrationId } from "./loginSlides";

// The sign-in carousel's three drawings, each on a 420 × 320 canvas. They are drawn with a few
// fixed colours (not the theme's) because they show the app as it looks out of the box.

const BLUE = "#3376f3";
const BLUE_SOFT = "#e9f0fe";
const BLUE_TINT = "#d6e2fd";
const GREEN = "#4c9a6a";
const ORANGE = "#f29a38";
const PINK = "#ce668a";
const PURPLE = "#7469cc";
const INK = "#2a2a2a";
const LINE = "#e6e9f0";

function Card({ x, y, w, h, r = 16 }: { x: number; y: number; w: number; h: number; r?: number }) {
  return <rect x={x} y={y} width={w} height={h} rx={r} fill="#fff" stroke={LINE} />;
}

function ListsDrawing() {
  const rows = [
    { y: 116, done: true, width: 132, color: GREEN },
    { y: 152, done: true, width: 104, color: GREEN },
    { y: 188, done: false, width: 148, color: BLUE },
    { y: 224, done: false, width: 92, color: ORANGE },
  ];
  return (
    <>
      <circle cx="332" cy="62" r="34" fill={BLUE_SOFT} />
      <circle cx="70" cy="262" r="24" fill="#fff3e6" />
      <Card x={44} y={52} w={232} h={226} />
      <rect x="64" y="72" width="86" height="12" rx="6" fill={INK} opacity="0.85" />
      <rect x="64" y="92" width="54" height="8" rx="4" fill={BLUE_TINT} />
      {rows.map((row) => (
        <g key={row.y}>
          <rect x="64" y={row.y} width="20" height="20" rx="6" fill={row.done ? row.color : "#fff"} stroke={row.done ? row.color : "#c9ced8"} strokeWidth="2" />
          {row.done && <path d={`M69 ${row.y + 10}l4 4 7-8`} fill="none" stroke="#fff" strokeWidth="2.4" strokeLinecap="round" strokeLinejoin="round" />}
          <rect x="96" y={row.y + 5} width={row.width} height="10" rx="5" fill={row.done ? "#d5d9e2" : "#9aa3b2"} />
          {!row.done && <circle cx="256" cy={row.y + 10} r="4" fill={row.color} />}
        </g>
      ))}
      <Card x={238} y={108} w={142} h={142} />
      <rect x="252" y="122" width="54" height="54" rx="10" fill="#ffe3e3" />
      <rect x="312" y="122" width="54" height="54" rx="10" fill="#fff1dc" />
      <rect x="252" y="182" width="54" height="54" rx="10" fill={BLUE_SOFT} />
      <rect x="312" y="182" width="54" height="54" rx="10" fill="#e3f3e8" />
      <rect x="262" y="134" width="30" height="7" rx="3.5" fill={PINK} opacity="0.7" />
      <rect x="322" y="134" width="24" height="7" rx="3.5" fill={ORANGE} opacity="0.7" />
      <rect x="262" y="194" width="22" height="7" rx="3.5" fill={BLUE} opacity="0.6" />
      <rect x="322" y="194" width="32" height="7" rx="3.5" fill={GREEN} opacity="0.7" />
      <g transform="translate(300 30)">
        <rect width="76" height="40" rx="12" fill={BLUE} />
        <text x="38" y="26" textAnchor="middle" fontSize="15" fontWeight="600" fill="#fff">今天</text>
      </g>
    </>
  );
}

function RecordsDrawing() {
  const ring = 2 * Math.PI * 46;
  return (
    <>
      <circle cx="360" cy="258" r="30" fill="#f1eefc" />
      <circle cx="58" cy="70" r="26" fill={BLUE_SOFT} />
      <Card x={40} y={60} w={190} h={210} />
      <circle cx="135" cy="150" r="46" fill="none" stroke={BLUE_SOFT} strokeWidth="12" />
      <circle
        cx="135"
        cy="150"
        r="46"
        fill="none"
        stroke={BLUE}
        strokeWidth="12"
        strokeLinecap="round"
        strokeDasharray={`${ring * 0.68} ${ring}`}
        transform="rotate(-90 135 150)"
      />
      <text x="135" y="157" textAnchor="middle" fontSize="22" fontWeight="700" fill={INK}>25:00</text>
      <rect x="86" y="222" width="98" height="28" rx="14" fill={BLUE} />
      <rect x="112" y="233" width="46" height="6" rx="3" fill="#fff" />
      <Card x={210} y={84} w={170} h={166} />
      <rect x="228" y="102" width="72" height="10" rx="5" fill={INK} opacity="0.8" />
      {[0, 1, 2].map((index) => (
        <g key={index} transform={`translate(228 ${128 + index * 30})`}>
          <rect width="52" height="20" rx="10" fill={[BLUE_SOFT, "#e3f3e8", "#fff1dc"][index]} />
          <rect x="10" y="7" width="32" height="6" rx="3" fill={[BLUE, GREEN, ORANGE][index]} opacity="0.75" />
          <rect x="62" y="6" width={[60, 44, 52][index]} height="8" rx="4" fill="#c9ced8" />
        </g>
      ))}
      {[0, 1, 2, 3, 4].map((index) => (
        <path
          key={index}
          transform={`translate(${230 + index * 22} 218)`}
          d="M8 0l2.4 5 5.4.6-4 3.7 1.1 5.4L8 12l-4.9 2.7 1.1-5.4-4-3.7L5.6 5z"
          fill={index < 4 ? ORANGE : "#e2e5eb"}
        />
      ))}
      <g transform="translate(318 30)">
        <rect width="72" height="56" rx="12" fill="#fff" stroke={LINE} />
        <rect x="8" y="8" width="56" height="40" rx="8" fill="#dcebff" />
        <path d="M14 42l14-14 10 9 8-6 12 11z" fill="#8fb6f7" />
        <circle cx="50" cy="20" r="5" fill="#ffd66b" />
      </g>
    </>
  );
}

function StatsDrawing() {
  const cells: { x: number; y: number; level: number }[] = [];
  for (let column = 0; column < 10; column += 1) {
    for (let row = 0; row < 5; row += 1) {
      cells.push({ x: 60 + column * 17, y: 82 + row * 17, level: (column * 7 + row * 11 + column * row) % 5 });
    }
  }
  const heat = ["#eef1f6", "#cfe0fd", "#9bbcf9", "#6296f5", BLUE];
  const bars = [46, 72, 58, 96, 80, 110];
  const linePoints = "248,232 276,214 304,222 332,188 360,196 388,160";
  return (
    <>
      <circle cx="368" cy="52" r="28" fill="#fff1dc" />
      <circle cx="48" cy="270" r="22" fill="#e3f3e8" />
      <Card x={40} y={56} w={214} h={128} />
      <rect x="60" y="66" width="60" height="8" rx="4" fill={INK} opacity="0.8" />
      {cells.map((cell) => (
        <rect key={`${cell.x}-${cell.y}`} x={cell.x} y={cell.y} width="13" height="13" rx="3" fill={heat[cell.level]} />
      ))}
      <Card x={40} y={196} w={170} h={92} />
      <circle cx="90" cy="242" r="28" fill="none" stroke={BLUE} strokeWidth="12" strokeDasharray="88 176" transform="rotate(-90 90 242)" />
      <circle cx="90" cy="242" r="28" fill="none" stroke={PURPLE} strokeWidth="12" strokeDasharray="50 176" strokeDashoffset="-88" transform="rotate(-90 90 242)" />
      <circle cx="90" cy="242" r="28" fill="none" stroke={ORANGE} strokeWidth="12" strokeDasharray="38 176" strokeDashoffset="-138" transform="rotate(-90 90 242)" />
      <rect x="136" y="226" width="56" height="8" rx="4" fill="#c9ced8" />
      <rect x="136" y="244" width="40" height="8" rx="4" fill="#dde1e8" />
      <Card x={226} y={96} w={170} h={192} />
      <rect x="244" y="112" width="70" height="8" rx="4" fill={INK} opacity="0.8" />
      {bars.map((height, index) => (
        <rect key={index} x={248 + index * 24} y={268 - height} width="14" height={height} rx="5" fill={index === 3 ? BLUE : BLUE_TINT} />
      ))}
      <polyline points={linePoints} fill="none" stroke={PINK} strokeWidth="3" strokeLinecap="round" strokeLinejoin="round" />
      {linePoints.split(" ").map((point) => {
        const [x, y] = point.split(",");
        return <circle key={point} cx={x} cy={y} r="4" fill="#fff" stroke={PINK} strokeWidth="2.5" />;
      })}
    </>
  );
}

const DRAWINGS: Record<LoginIllustrationId, () => React.JSX.Element> = {
  lists: ListsDrawing,
  records: RecordsDrawing,
  stats: StatsDrawing,
};

export function LoginIllustration({ id, label }: { id: LoginIllustrationId; label: string }) {
  const Drawing = DRAWINGS[id];
  return (
    <svg className="login-illustration" viewBox="0 0 420 320" width="420" height="320" role="img" aria-label={label}>
      <Drawing />
    </svg>
  );
}
