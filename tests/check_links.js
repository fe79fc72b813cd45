// Follows the links of an exported wiki as a browser does: every href of every HTML file of a
// folder, read by an HTML parser of the WHATWG standard (parse5, which decodes character
// references and normalises attribute values as browsers do) and resolved by Node's WHATWG URL
// parser against the file's own file: URL, must lead to a file that exists. A link that leaves
// the file: scheme, that cannot be parsed, or whose file is missing is broken.
//
// Usage: node check_links.js [--list] FOLDER
//   --list   also prints every link as a line of JSON: {"file", "href", "path"}, where path is
//            the file the link leads to (null when it leads to none).
// Exit code: 0 when no link is broken, 1 when some are, 2 for a wrong command line.
'use strict';

const fs = require('fs');
const path = require('path');
const { URL, fileURLToPath, pathToFileURL } = require('url');

// Debian's node-parse5 is in /usr/share/nodejs, which Debian's Node searches; other builds of
// Node find it with NODE_PATH=/usr/share/nodejs.
function loadParse5() {
    try {
        return require('parse5');
    } catch (e) {
        process.stderr.write('check_links.js: parse5 is missing (Debian: apt-get install ' +
                             'node-parse5; then NODE_PATH=/usr/share/nodejs for a Node that ' +
                             'does not search there)\n');
        process.exit(2);
    }
}

function hrefsOf(node, out) {
    if (node.attrs) {
        for (const attr of node.attrs) {
            if (attr.name === 'href')
                out.push(attr.value);
        }
    }
    for (const child of node.childNodes || [])
        hrefsOf(child, out);
    if (node.content)
        hrefsOf(node.content, out);
    return out;
}

// The file that a link leads to, or an object with the reason why it leads to none.
function follow(href, base) {
    let url;
    try {
        url = new URL(href, base);
    } catch (e) {
        return { reason: 'not a URL' };
    }
    if (url.protocol !== 'file:')
        return { reason: 'leaves the folder for ' + url.protocol };
    // A browser opens the file whatever the query or the fragment.
    url.search = '';
    url.hash = '';
    let file;
    try {
        file = fileURLToPath(url);
    } catch (e) {
        return { reason: e.message };
    }
    let stat;
    try {
        stat = fs.statSync(file);
    } catch (e) {
        return { file, reason: 'no such file' };
    }
    if (!stat.isFile())
        return { file, reason: 'not a file' };
    return { file };
}

function main(argv) {
    const list = argv[0] === '--list';
    const args = list ? argv.slice(1) : argv;
    if (args.length !== 1) {
        process.stderr.write('usage: node check_links.js [--list] FOLDER\n');
        return 2;
    }
    const parse5 = loadParse5();
    const folder = path.resolve(args[0]);
    const names = fs.readdirSync(folder).filter((n) => n.endsWith('.html')).sort();
    let links = 0;
    let broken = 0;
    for (const name of names) {
        const file = path.join(folder, name);
        const base = pathToFileURL(file);
        const document = parse5.parse(fs.readFileSync(file, 'utf8'));
        for (const href of hrefsOf(document, [])) {
            ++links;
            const result = follow(href, base);
            if (list) {
                process.stdout.write(JSON.stringify({
                    file: name, href, path: result.reason ? null : result.file
                }) + '\n');
            }
            if (result.reason) {
                ++broken;
                process.stdout.write('broken: ' + JSON.stringify(name) + ': href ' +
                                     JSON.stringify(href) + ': ' + result.reason +
                                     (result.file ? ' (' + JSON.stringify(result.file) + ')' : '') +
                                     '\n');
            }
        }
    }
    process.stdout.write(links + ' links in ' + names.length + ' files, ' + broken +
                         ' broken\n');
    return broken === 0 ? 0 : 1;
}

process.exitCode = main(process.argv.slice(2));
