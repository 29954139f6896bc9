// Reads a Jet file with mdb-reader and compares every table with a JSON description:
// [{"name": ..., "columns": [{"name": ..., "type": "long"|"integer"|"text"|"memo"}], "rows": [[cell|null]]}]
// Prints the differences and exits 1 when there are any.
//   node check.mjs FILE.mdb DESCRIPTION.json
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

const [file, descriptionFile] = process.argv.slice(2);
const reader = new MDBReader(readFileSync(file));
const description = JSON.parse(readFileSync(descriptionFile, "utf8"));
const problems = [];
const types = { long: "long", integer: "integer", text: "text", memo: "memo" };

const names = reader.getTableNames();
const wanted = description.map((t) => t.name);
if (JSON.stringify(names) !== JSON.stringify(wanted)) problems.push(`tables ${JSON.stringify(names)}`);

for (const t of description) {
  if (!names.includes(t.name)) continue;
  const table = reader.getTable(t.name);
  const columns = table.getColumns().map((c) => ({ name: c.name, type: c.type }));
  const expected = t.columns.map((c) => ({ name: c.name, type: types[c.type] }));
  if (JSON.stringify(columns) !== JSON.stringify(expected))
    problems.push(`${t.name}: columns ${JSON.stringify(columns)}`);
  const rows = table.getData().map((r) => t.columns.map((c) => (r[c.name] === null ? null : String(r[c.name]))));
  if (JSON.stringify(rows) !== JSON.stringify(t.rows)) problems.push(`${t.name}: rows ${JSON.stringify(rows)}`);
}
for (const p of problems) console.log(p);
process.exit(problems.length ? 1 : 0);
