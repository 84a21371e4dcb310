// The exported report's one inline style sheet. The report is a document of its own, printed and read
// outside VELMAR, so it carries its fixed light palette rather than the page's theme variables.
export const htmlReportStyle = `
:root{--ink:#12161c;--muted:#5d6876;--line:#dfe4ea;--soft:#f5f7f9;--up:#0f8f7c;--down:#c2413b;--accent:#148f86}
*,*::before,*::after{box-sizing:border-box}
html{background:#fff}
body{margin:0;color:var(--ink);background:#fff;font:14px/1.5 "Segoe UI",system-ui,-apple-system,sans-serif}
main{max-width:980px;margin:0 auto;padding:40px 28px 64px}
.top{display:flex;align-items:flex-end;justify-content:space-between;gap:16px;padding-bottom:14px;border-bottom:2px solid var(--ink)}
.top h1{margin:0;font-size:26px;letter-spacing:-0.01em}
.top h1 span{color:var(--accent)}
.top .line{margin-top:4px;color:var(--muted)}
.brand{font-size:13px;font-weight:700;letter-spacing:0.32em;color:var(--muted)}
h2{margin:32px 0 10px;font-size:15px;text-transform:uppercase;letter-spacing:0.08em;color:var(--muted)}
.verdict{margin-top:22px;padding:14px 18px;border-left:5px solid var(--muted);background:var(--soft)}
.verdict.good{border-left-color:var(--up)}
.verdict.bad{border-left-color:var(--down)}
.verdict strong{display:block;font-size:19px}
.verdict p{margin:4px 0 0;color:var(--muted)}
.verdict p.finding{margin-top:10px;padding-top:10px;border-top:1px solid var(--line);color:var(--ink)}
.facts{display:grid;grid-template-columns:repeat(auto-fill,minmax(150px,1fr));gap:10px;margin:0}
.fact{margin:0;padding:10px 12px;border:1px solid var(--line);border-radius:6px}
.fact dt{font-size:11px;text-transform:uppercase;letter-spacing:0.08em;color:var(--muted)}
.fact dd{margin:0;font-size:18px;font-weight:600;font-variant-numeric:tabular-nums}
.fact dd small{display:block;font-size:12px;font-weight:400;color:var(--muted)}
.up{color:var(--up)}
.down{color:var(--down)}
table{width:100%;border-collapse:collapse;font-variant-numeric:tabular-nums}
th,td{padding:7px 8px;text-align:left;vertical-align:top;border-bottom:1px solid var(--line)}
th{font-size:11px;text-transform:uppercase;letter-spacing:0.06em;color:var(--muted);font-weight:600}
td small{display:block;font-size:12px;color:var(--muted)}
.chart{padding:10px;border:1px solid var(--line);border-radius:6px}
.chart svg{display:block;width:100%;height:auto}
.plot{position:relative}
.plot .tick{position:absolute;left:4px;transform:translateY(-100%);padding:0 2px;font-size:11px;line-height:1.3;color:var(--muted);background:rgba(255,255,255,0.85);font-variant-numeric:tabular-nums}
.dates{position:relative;height:16px;margin-top:4px;font-size:11px;color:var(--muted);font-variant-numeric:tabular-nums}
@media (max-width:640px){.dates span:not(:first-child):not(:last-child){display:none}}
.dates span{position:absolute;top:0;transform:translateX(-50%);white-space:nowrap}
.dates span:first-child{transform:none}
.dates span:last-child{transform:translateX(-100%)}
.legend{display:flex;flex-wrap:wrap;gap:18px;margin-top:8px;font-size:12px;color:var(--muted)}
.legend i{display:inline-block;width:18px;height:3px;margin-right:6px;vertical-align:middle}
.note{font-size:12.5px;color:var(--muted)}
.hash{font:12px Consolas,"Cascadia Code",monospace;word-break:break-all}
ul{margin:0;padding-left:18px}
footer{margin-top:40px;padding-top:12px;border-top:1px solid var(--line);font-size:12px;color:var(--muted)}
@media print{main{padding:0}h2{break-after:avoid}table,.chart{break-inside:avoid}}
`;
