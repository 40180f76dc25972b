// Reads a JUnit XML file with junit2json and prints what it made of it as JSON.
import { readFileSync } from 'node:fs';
import { parse } from 'junit2json';

const parsed = await parse(readFileSync(process.argv[2], 'utf8'));
process.stdout.write(JSON.stringify(parsed));
